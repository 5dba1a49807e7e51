/*
 * Wraps a text to a width, limits its lines and paints the result. Measuring and drawing both go
 * through layOut, which keeps finished layouts in a cache, so a height and the text drawn later
 * agree as long as text, font, width and line limit are the same. The cache is shared by every
 * caller and has no lock, so calls have to stay on one thread.
 */
#include "TileText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vantle::TileText {

namespace {

// A list measures a tile's title and the tile then draws it: the second
// layout of the same text is taken from here. Bounded; cleared when full.
struct LaidKey {
    QString text;
    QString font;
    int width;
    int maxLines;
    bool operator==(const LaidKey&) const = default;
};
size_t qHash(const LaidKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines);
}
constexpr qsizetype kCacheSize = 1024;

Laid layOutUncached(const QString& text, const QFont& font, int width, int maxLines);

} // namespace

Laid layOut(const QString& text, const QFont& font, int width, int maxLines) {
    static QHash<LaidKey, Laid> cache;
    LaidKey key{text, font.key(), width, maxLines};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Entries carry no age, so the whole cache goes at once. Callers hold copies, which this
    // leaves intact.
    if (cache.size() >= kCacheSize)
        cache.clear();
    return *cache.insert(std::move(key), layOutUncached(text, font, width, maxLines));
}

namespace {

Laid layOutUncached(const QString& text, const QFont& font, int width, int maxLines) {
    Laid laid;
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.height());
    // Most titles fit on one line; they need no layout.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) {
        // An empty text also ends here, as one empty line with the height of a full one.
        laid.lines << text;
        laid.height = int(lineHeight);
        return laid;
    }
    QString flat = text;
    // QTextLayout breaks at the line separator, not at a newline. One character replaces one, so
    // positions stay the same.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> ranges;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends, so it must be set before the length is read and
        // the next line is created.
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int shown = maxLines > 0 ? std::min<int>(maxLines, int(ranges.size())) : int(ranges.size());
    for (int i = 0; i < shown; ++i) {
        QString line = flat.mid(ranges[i].first, ranges[i].second);
        if (i == shown - 1 && shown < ranges.size()) {
            // The last line shown is cut from all the remaining text; its own range would fit and
            // get no ellipsis. With one line allowed, "a\nb" becomes "a b", whole if it fits.
            line = metrics.elidedText(flat.mid(ranges[i].first).replace(QChar::LineSeparator, QLatin1Char(' ')),
                                      Qt::ElideRight, width);
        }
        while (line.endsWith(QChar::LineSeparator) || line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        laid.lines << line;
    }
    // A font height of 18.4 counts as 19, so three lines take 57; draw steps by the same rounded
    // height.
    laid.height = int(lineHeight * std::max(shown, 1));
    return laid;
}

} // namespace

int height(const QString& text, const QFont& font, int width, int maxLines) {
    return layOut(text, font, width, maxLines).height;
}

void draw(QPainter& painter, const QPointF& topLeft, const QString& text, const QFont& font, int width,
          int maxLines, const QColor& color, bool struckThrough) {
    draw(painter, topLeft, layOut(text, font, width, maxLines), font, color, struckThrough);
}

void draw(QPainter& painter, const QPointF& topLeft, const Laid& laid, const QFont& font, const QColor& color,
          bool struckThrough) {
    QFont drawn = font;
    drawn.setStrikeOut(struckThrough);
    painter.save();
    painter.setFont(drawn);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.height());
    qreal y = topLeft.y();
    for (const QString& line : laid.lines) {
        // drawText takes the baseline, so the ascent is added to the line's top.
        painter.drawText(QPointF(topLeft.x(), y + metrics.ascent()), line);
        y += lineHeight;
    }
    painter.restore();
}

} // namespace vantle::TileText
