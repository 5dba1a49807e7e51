#include "SnippetCaptureWindow.h"

#include "SnippetCaptureView.h"

#include "ui/components/AccessibleRole.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/ScreenFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vantle {

SnippetCaptureWindow::SnippetCaptureWindow(QWidget* content, QWidget* footer)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Capture Snippet"));
    // A window of one task, as Settings and About are: read as a dialog.
    AccessibleRole::set(this, QAccessible::Dialog);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The footer keeps its own margin above it.
    layout->setSpacing(0);
    // The sheet scrolls in a window its screen cannot hold (a large scale).
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("captureScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->viewport()->setAutoFillBackground(false);
    ApplicationStyle::keepScrollBarsShown(m_scroll);
    content->setParent(m_scroll);
    m_scroll->setWidget(content);
    // The window's background shows through (setWidget fills it otherwise).
    content->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    if (footer) {
        // Below the part that scrolls, as wide as the sheet, with the
        // sheet's margins: the actions are whole however small the window.
        m_footer = new QWidget(this);
        m_footer->setObjectName(QStringLiteral("captureFooterBand"));
        m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* band = new QHBoxLayout(m_footer);
        band->setContentsMargins(0, 0, 0, 0);
        footer->setParent(m_footer);
        footer->setFixedWidth(SnippetCaptureView::kWidth - 2 * SnippetCaptureView::kMargin);
        footer->setContentsMargins(0, SnippetCaptureView::kSpacing, 0, SnippetCaptureView::kMargin);
        band->addWidget(footer, 0, Qt::AlignHCenter);
        layout->addWidget(m_footer);
        footer->show();
    }
    // Titled and closable only: a window of a fixed size is one no window
    // manager offers to resize or maximise. Its sheet makes it taller when
    // its hint rows need the room, never taller than the screen's.
    setFixedSize(kWidth, kHeight);
    ScreenFit::keepOnScreen(*this, {}, ScreenFit::Placement::centred);
    centre();
}

void SnippetCaptureWindow::setContentHeight(int height) {
    const int footer = m_footer ? m_footer->sizeHint().height() : 0;
    if (height + footer <= this->height())
        return;
    height += footer;
    const QSize room =
        ScreenFit::availableArea(*this).marginsRemoved(ScreenFit::decoration(*this)).size();
    const int fitted = room.isEmpty() ? height : std::min(height, room.height());
    // A sheet that scrolls has its scroll bar beside it, not over its edge.
    const int width = fitted < height ? kWidth + m_scroll->verticalScrollBar()->sizeHint().width() : kWidth;
    if (QSize(width, fitted) != size())
        setFixedSize(width, fitted);
}

void SnippetCaptureWindow::centre() {
    ScreenFit::centre(*this);
}

void SnippetCaptureWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace vantle
