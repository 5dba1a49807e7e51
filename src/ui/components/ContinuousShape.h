#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vantle {

// The one rounded shape every component draws: rectangles whose corners
// ease into their straight edges with continuous curvature (no kink where
// the curve meets the edge, unlike a quarter circle). Buttons, chips, rows,
// tiles and overlays all take their outline from here so they share one
// corner.
class ContinuousShape {
public:
    // How far the smoothing stretches a corner along its edges, as a
    // fraction of the radius beyond the radius itself.
    static constexpr qreal kSmoothing = 0.6;

    // `rect` with corners of `radius`. When the rectangle is too small for the
    // smoothed corner, the smoothing shrinks first, then the radius (down to
    // half the shorter side).
    static QPainterPath roundedRect(const QRectF& rect, qreal radius);
    // The same outline inset by `inset` on every side with the radius reduced
    // by it: the path of a border of width 2 × inset drawn inside the edge.
    static QPainterPath insetRoundedRect(const QRectF& rect, qreal radius, qreal inset);
    // A capsule: the radius is half the shorter side.
    static QPainterPath capsule(const QRectF& rect);
};

} // namespace vantle
