#include "Sheet.h"

#include "KeyboardUse.h"
#include "ScreenFit.h"

#include <QEvent>
#include <QVBoxLayout>

namespace vantle {

Sheet::Sheet(QWidget* content, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_content(content) {
    setObjectName(QStringLiteral("sheet"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The sheet is its content's size and follows it. A fixed size is also
    // what makes window managers that tie maximising to resizing (openbox)
    // leave out the maximise button.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    // A content of fixed size larger than the screen's free area (a large
    // scale) is cut to it, so that the sheet's buttons stay in reach.
    ScreenFit::keepOnScreen(*this, [content](const QSize& room) {
        if (content->minimumSize() != content->maximumSize())
            return;
        const QSize bounded = ScreenFit::boundedSize(content->minimumSize(), room);
        if (bounded == content->minimumSize())
            return;
        content->setFixedSize(bounded);
        if (QLayout* sized = content->window()->layout())
            sized->activate();
    });
    // QDialog ends every close path (reject, accept, the window manager's
    // close) in finished().
    // A click on the window it blocks activates that window (Qt asks for it
    // on every press): the sheet takes the keyboard straight back. A move or
    // resize of the window takes the sheet along.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    connect(this, &QDialog::finished, this, [this] {
        if (m_closed)
            return;
        m_closed = true;
        emit closed();
    });
}

Sheet* Sheet::present(QWidget* content, QWidget* owner, const QString& title) {
    auto* sheet = new Sheet(content, owner);
    sheet->setWindowTitle(title.isEmpty() ? content->windowTitle() : title);
    sheet->setAccessibleName(sheet->windowTitle());
    sheet->adjustSize();
    sheet->centreOnOwner();
    // Opened by keys: its first control shows that it has them.
    KeyboardUse::ringFirstFocus(sheet);
    sheet->open();
    return sheet;
}

void Sheet::finish() {
    reject();
}

void Sheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnOwner();
}

void Sheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A content that changes its height (an install that ends) resizes the
    // sheet from its top: it centres again.
    if (isVisible() && !m_closed)
        centreOnOwner();
}

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    // The sheet moves with its window, so it never sticks out of it.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        isVisible() && !m_closed)
        centreOnOwner();
    if (watched == parentWidget() && event->type() == QEvent::WindowActivate && isVisible() && !m_closed) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible() || m_closed)
                    return;
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void Sheet::centreOnOwner() {
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    QRect area(QPoint(), size());
    area.moveCenter(owner->geometry().center());
    // On the owner, but never off the screen.
    setGeometry(ScreenFit::fittedFrame(area, ScreenFit::availableArea(*this), ScreenFit::decoration(*this)));
}

} // namespace vantle
