#pragma once

#include <QPainterPath>
#include <QPen>
#include <QRectF>

namespace vantle {

// The brand mark: a shoe in three open strokes (upper, sole, lace) on a 24 by
// 24 grid with y growing downwards.
class VantleGlyph {
public:
    static constexpr qreal kGridSize = 24;

    // The glyph fitted to `rect`; the axes scale independently.
    static QPainterPath path(const QRectF& rect);

    // The pen a mark of `size` points strokes with: 1.7 grid units wide,
    // round caps and joins.
    static QPen markPen(qreal size, const QColor& color);
};

} // namespace vantle
