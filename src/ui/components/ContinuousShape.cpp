#include "ContinuousShape.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vantle {

namespace {

// The measures of one smoothed corner, all along or across its edges: the
// corner begins `p` before the corner point, runs a cubic (a, b, c, d) into a
// circular arc of `radius` that spans `arcLength` on each axis, then a
// mirrored cubic out.
struct CornerMeasures {
    qreal radius = 0;
    qreal p = 0;
    qreal a = 0, b = 0, c = 0, d = 0;
    qreal arcLength = 0;
    qreal arcDegrees = 0;
};

CornerMeasures measures(qreal radius, qreal smoothing, qreal budget) {
    CornerMeasures m;
    m.radius = std::clamp(radius, 0.0, budget);
    if (m.radius <= 0)
        return m;
    // Smoothing gives way before the radius does.
    smoothing = std::clamp(std::min(smoothing, budget / m.radius - 1.0), 0.0, 1.0);
    m.p = std::min((1.0 + smoothing) * m.radius, budget);
    m.arcDegrees = 90.0 * (1.0 - smoothing);
    m.arcLength = std::sin(qDegreesToRadians(m.arcDegrees / 2.0)) * m.radius * std::sqrt(2.0);
    const qreal alpha = (90.0 - m.arcDegrees) / 2.0;
    const qreal p3ToP4 = m.radius * std::tan(qDegreesToRadians(alpha / 2.0));
    const qreal beta = 45.0 * smoothing;
    m.c = p3ToP4 * std::cos(qDegreesToRadians(beta));
    m.d = m.c * std::tan(qDegreesToRadians(beta));
    m.b = (m.p - m.arcLength - m.c - m.d) / 3.0;
    m.a = 2.0 * m.b;
    return m;
}

// Appends one corner to `path`, whose current point is `p` before the corner
// along the incoming edge. `u` is the incoming edge's direction, `v` the
// outgoing edge's.
void addCorner(QPainterPath& path, const CornerMeasures& m, QPointF start, QPointF u, QPointF v) {
    auto at = [&](qreal x, qreal y) { return start + x * u + y * v; };
    if (m.radius <= 0) {
        path.lineTo(at(m.p, 0));
        return;
    }
    path.cubicTo(at(m.a, 0), at(m.a + m.b, 0), at(m.a + m.b + m.c, m.d));
    // The circular middle as one cubic: exact enough for the at most 90
    // degrees it spans.
    const QPointF arcStart = at(m.a + m.b + m.c, m.d);
    const QPointF arcEnd = at(m.a + m.b + m.c + m.arcLength, m.d + m.arcLength);
    const qreal k = 4.0 / 3.0 * std::tan(qDegreesToRadians(m.arcDegrees / 4.0)) * m.radius;
    if (m.arcDegrees > 0) {
        // The arc meets the cubics at the smoothing angle: along the edge
        // itself when there is no smoothing.
        const qreal beta = qDegreesToRadians(45.0 * (1.0 - m.arcDegrees / 90.0));
        const QPointF inDirection = std::cos(beta) * u + std::sin(beta) * v;
        const QPointF outDirection = std::sin(beta) * u + std::cos(beta) * v;
        path.cubicTo(arcStart + k * inDirection, arcEnd - k * outDirection, arcEnd);
    } else {
        path.lineTo(arcEnd);
    }
    const QPointF e = arcEnd;
    auto from = [&](qreal x, qreal y) { return e + x * u + y * v; };
    path.cubicTo(from(m.d, m.c), from(m.d, m.b + m.c), from(m.d, m.a + m.b + m.c));
}

} // namespace

QPainterPath ContinuousShape::roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return path;
    const CornerMeasures m = measures(radius, kSmoothing, std::min(r.width(), r.height()) / 2.0);
    if (m.radius <= 0) {
        path.addRect(r);
        return path;
    }
    const QPointF right(1, 0), down(0, 1), left(-1, 0), up(0, -1);
    path.moveTo(r.left() + m.p, r.top());
    path.lineTo(r.right() - m.p, r.top());
    addCorner(path, m, QPointF(r.right() - m.p, r.top()), right, down);
    path.lineTo(r.right(), r.bottom() - m.p);
    addCorner(path, m, QPointF(r.right(), r.bottom() - m.p), down, left);
    path.lineTo(r.left() + m.p, r.bottom());
    addCorner(path, m, QPointF(r.left() + m.p, r.bottom()), left, up);
    path.lineTo(r.left(), r.top() + m.p);
    addCorner(path, m, QPointF(r.left(), r.top() + m.p), up, right);
    path.closeSubpath();
    return path;
}

QPainterPath ContinuousShape::insetRoundedRect(const QRectF& rect, qreal radius, qreal inset) {
    return roundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset));
}

QPainterPath ContinuousShape::capsule(const QRectF& rect) {
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2.0);
}

} // namespace vantle
