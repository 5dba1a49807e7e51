/*
 * Draws tags as up to maxDots coloured circles followed by an overflow text, and measures that
 * same layout. paint starts at the right edge less width(), so both must use the same dot size,
 * spacing, font and text or the row would miss its right edge.
 */
#include "FileTagDots.h"

#include "FileHeaderText.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantle {

int FileTagDots::width(const QList<Tag>& tags, int maxDots) {
    if (tags.isEmpty())
        return 0;
    const int dots = int(std::min<qsizetype>(tags.size(), maxDots));
    // Three dots take 3 * 6 + 2 * 2 = 22 pixels; an overflow text adds one more gap and its own
    // advance.
    int total = dots * kDot + std::max(0, dots - 1) * kSpacing;
    if (const std::optional<QString> more = FileHeaderText::tagOverflow(tags, maxDots))
        total += kSpacing + QFontMetrics(Fonts::system(11)).horizontalAdvance(*more);
    return total;
}

void FileTagDots::paint(QPainter& painter, const QRectF& rect, const QList<Tag>& tags, int maxDots) {
    if (tags.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = rect.right() - width(tags, maxDots);
    const qreal y = rect.center().y() - kDot / 2.0;
    const int dots = int(std::min<qsizetype>(tags.size(), maxDots));
    for (int i = 0; i < dots; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HexColorCache::shared().color(tags[i].color));
        painter.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kDot + kSpacing;
    }
    // The loop leaves x one gap past the last dot, the same gap width() counts before the text.
    if (const std::optional<QString> more = FileHeaderText::tagOverflow(tags, maxDots)) {
        painter.setFont(Fonts::system(11));
        painter.setPen(Theme::textTertiary().resolved());
        painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         *more);
    }
    painter.restore();
}

} // namespace vantle
