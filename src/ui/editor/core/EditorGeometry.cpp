/*
 * Computes the text column's inset and the floating toolbar's frame from sizes alone.
 */
#include "EditorGeometry.h"

#include <algorithm>

namespace vantle {

qreal EditorGeometry::horizontalInset(qreal width) {
    // Width 1000 gives 140 - 34 = 106; width 760 gives 20 - 34 = -14, so the minimum of 8 applies.
    return std::max(kMinimumInset, (width - kColumnWidth) / 2 - kHeadIndent);
}

QRectF EditorGeometry::toolbarFrame(const QRectF& selection, const QSizeF& host, const QSizeF& bounds, bool flipped) {
    qreal x = selection.x() + selection.width() / 2 - host.width() / 2;
    x = std::max<qreal>(x, 0);
    // A host wider than the bounds gets the limit 0 and starts at the left edge.
    x = std::min<qreal>(x, std::max<qreal>(bounds.width() - host.width(), 0));
    const qreal top = std::max<qreal>(selection.y() - host.height() + kToolbarOverlap, 0);
    const qreal y = flipped ? top : bounds.height() - top - host.height();
    return QRectF(x, y, host.width(), host.height());
}

} // namespace vantle
