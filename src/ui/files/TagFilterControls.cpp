/*
 * Draws a tag symbol whose colour and count badge follow the number of active filters. A new count
 * enters through setCount, which also updates the accessible name and asks for a repaint;
 * paintContent then works out the whole look from the stored count.
 */
#include "TagFilterControls.h"

#include "ui/components/AccessibilityHidden.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantle {

// ---- TagFilterButton ----

TagFilterButton::TagFilterButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    // setCount returns early while the count stays 0, so the name for that state has to be set
    // here.
    setAccessibleName(accessibleNameFor(0));
}

QString TagFilterButton::accessibleNameFor(int count) {
    return count == 0 ? QStringLiteral("Filter files by tag")
                      : QStringLiteral("Filter files by tag, %1 active").arg(count);
}

void TagFilterButton::setCount(int count) {
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleName(accessibleNameFor(count));
    update();
}

void TagFilterButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QRectF symbol(rect.left(), rect.center().y() - 12, 24, 24);
    const QColor color = m_count == 0 ? Theme::textSecondary().resolved() : Theme::accentLimeDeep().resolved();
    Symbols::paint(painter, symbol, QStringLiteral("tag.fill"), 12, QFont::Medium, color);
    if (!showsBadge())
        return;
    const QFont font = Fonts::system(11, QFont::Bold);
    const QString text = QString::number(m_count);
    // The minimum equals the badge's height, so a narrow digit sits in a circle. Wider text gets 3
    // on each side: an advance of 14 makes the badge 20 wide.
    const qreal width = std::max<qreal>(12, QFontMetricsF(font).horizontalAdvance(text) + 6);
    // The badge is centred 1 left of the symbol's right edge and grows evenly to both sides. With
    // the symbol from x 0 to 24, a 12 wide badge runs from 17 to 29, inside the 30 wide content
    // hint.
    const QRectF badge(symbol.right() - width / 2 + 3 - 4, symbol.top() - 2 + 2, width, 12);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addPath(ContinuousShape::roundedRect(badge, 6));
    painter.fillPath(capsule, Theme::accentLimeDeep().resolved());
    painter.setFont(font);
    painter.setPen(Theme::onAccent().resolved());
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace vantle
