/*
 * Draws one word centred on a rounded, filled plate whose size follows the word. setBadge stores
 * the word and its colours, then asks for both a new layout and a repaint. sizeHint and paintEvent
 * share the widget's own font, set in the constructor, so the measured and the drawn text agree.
 */
#include "StatusBadge.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantle {

namespace {

QFont badgeFont() {
    QFont font = Fonts::monospaced(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

} // namespace

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent) {
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setBadge(const QString& word, const ThemeColor& fill, const ThemeColor& text) {
    m_word = word;
    m_fill = fill;
    m_text = text;
    setAccessibleName(word);
    updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // Both sides together: 8 left and right, 4 above and below.
    return {metrics.horizontalAdvance(m_word) + 16, metrics.height() + 8};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::roundedRect(QRectF(rect()), 6), m_fill.resolved());
    painter.setPen(m_text.resolved());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_word);
}

} // namespace vantle
