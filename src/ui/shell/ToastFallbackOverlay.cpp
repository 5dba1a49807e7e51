/*
 * Mirrors the store's current toast into a styled label centred near the bottom edge. A toast
 * change or a colour scheme change leads to refresh, which rereads the store, rebuilds the text
 * and style, then places the label; a resize repeats the placement alone.
 */
#include "ToastFallbackOverlay.h"

#include "OverlayHost.h"
#include "store/BoardStore.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QLabel>

namespace vantle {

ToastFallbackOverlay::ToastFallbackOverlay(BoardStore& store, QWidget* parent)
    : QWidget(parent), m_store(&store), m_label(new QLabel(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::system(13, QFont::Medium));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAccessibleName(QStringLiteral("Notification"));
    connect(&store, &BoardStore::toastChanged, this, &ToastFallbackOverlay::refresh);
    // The style sheet holds resolved colour values, so a toast on screen keeps the old scheme's
    // colours unless it is rebuilt here.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &ToastFallbackOverlay::refresh);
    OverlayHost::cover(this);
    refresh();
}

// Visibility counts the parents too: while the window is hidden this is empty, even with a toast
// set.
QString ToastFallbackOverlay::shownText() const { return m_label->isVisible() ? m_label->text() : QString(); }

void ToastFallbackOverlay::refresh() {
    const auto& toast = m_store->toast();
    m_label->setVisible(toast.has_value());
    if (!toast)
        return;
    const QColor accent = toast->type == ToastMessage::ToastType::error     ? Theme::danger().resolved()
                          : toast->type == ToastMessage::ToastType::success ? Theme::success().resolved()
                                                                            : Theme::textSecondary().resolved();
    m_label->setText(toast->message);
    m_label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 10px; padding: 8px 16px; }")
                               .arg(Theme::surfaceRaised().resolved().name(QColor::HexArgb),
                                    Theme::textPrimary().resolved().name(QColor::HexArgb),
                                    accent.name(QColor::HexArgb)));
    // New text changes the label's size hint without resizing this widget, so the placement is run
    // by hand. The handler ignores its event, which makes null fine.
    resizeEvent(nullptr);
}

void ToastFallbackOverlay::resizeEvent(QResizeEvent*) {
    // Keeps 24 px free on each side. In an 800 by 600 window, a 300 by 36 hint lands at x 250, y
    // 540.
    const QSize hint = m_label->sizeHint().boundedTo(QSize(width() - 48, 200));
    m_label->setGeometry((width() - hint.width()) / 2, height() - hint.height() - 24, hint.width(), hint.height());
}

} // namespace vantle
