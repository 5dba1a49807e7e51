#include "SnippetCaptureWindow.h"

#include "ui/components/AccessibleRole.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace vantle {

SnippetCaptureWindow::SnippetCaptureWindow(QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Capture Snippet"));
    // A window of one task, as Settings and About are: read as a dialog.
    AccessibleRole::set(this, QAccessible::Dialog);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    // Titled and closable only: a window of a fixed size is one no window
    // manager offers to resize or maximise. Its sheet makes it taller when
    // its hint rows need the room.
    setFixedSize(kWidth, kHeight);
    centre();
}

void SnippetCaptureWindow::centre() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(available.center());
    move(frame.topLeft());
}

void SnippetCaptureWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace vantle
