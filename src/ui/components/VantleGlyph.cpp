/*
 * Maps fixed grid points into a target rectangle to build the mark, and makes a pen to stroke it
 * with. The subpaths stay open, so a brush would fill across their gaps.
 */
#include "VantleGlyph.h"

namespace vantle {

QPainterPath VantleGlyph::path(const QRectF& rect) {
    const qreal sx = rect.width() / kGridSize;
    const qreal sy = rect.height() / kGridSize;
    // In a rect 48 wide and 24 high at the origin, grid point (12, 8) lands at (24, 8).
    auto p = [&](qreal x, qreal y) { return QPointF(rect.left() + x * sx, rect.top() + y * sy); };
    QPainterPath path;
    // The upper, with a curved toe and heel.
    path.moveTo(p(2, 16));
    path.cubicTo(p(3, 14), p(4.5, 12.5), p(7, 12));
    path.lineTo(p(9, 8));
    path.lineTo(p(12, 8));
    path.lineTo(p(13, 10));
    path.lineTo(p(17, 10));
    path.cubicTo(p(18.5, 10), p(19.5, 10.8), p(20, 12));
    path.lineTo(p(21, 14));
    path.lineTo(p(4, 14));
    // The sole.
    path.moveTo(p(4, 16));
    path.lineTo(p(3, 18));
    path.lineTo(p(21, 18));
    path.lineTo(p(20, 16));
    // The lace.
    path.moveTo(p(9, 12));
    path.lineTo(p(10.5, 9));
    return path;
}

QPen VantleGlyph::markPen(qreal size, const QColor& color) {
    QPen pen(color, size * 1.7 / kGridSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace vantle
