/*
 * Draws the widget shifted upwards by a height computed from the time since the last jump. A 16 ms
 * timer only asks for repaints. The position comes from the clock, so late ticks do not slow the
 * motion.
 */
#include "BounceEffect.h"

#include "ReduceMotion.h"
#include "platform/Clock.h"

#include <QPainter>

namespace vantle {

BounceEffect::BounceEffect(QObject* parent) : QGraphicsEffect(parent) {
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (Clock::now() - m_start > kSeconds)
            m_frames.stop();
        // Also runs on the stopping tick, to draw the widget back at rest.
        update();
    });
}

qreal BounceEffect::liftAt(double seconds, qreal height) {
    if (seconds <= 0 || seconds >= kSeconds)
        return 0;
    // Thrown up and pulled down evenly: a parabola through both ends.
    const double p = seconds / kSeconds;
    // A height of 20 gives 15 at p = 0.25 and 20 at p = 0.5.
    return height * 4 * p * (1 - p);
}

qreal BounceEffect::lift() const { return liftAt(Clock::now() - m_start, m_height); }

void BounceEffect::jump(qreal height) {
    if (ReduceMotion::shared().isOn())
        return;
    m_start = Clock::now();
    m_height = height;
    // Needs the new height, which boundingRectFor() reads.
    updateBoundingRect();
    m_frames.start();
    update();
}

QRectF BounceEffect::boundingRectFor(const QRectF& rect) const { return rect.adjusted(0, -m_height, 0, 0); }

void BounceEffect::draw(QPainter* painter) {
    const qreal up = lift();
    if (up <= 0) {
        drawSource(painter);
        return;
    }
    painter->save();
    painter->translate(0, -up);
    drawSource(painter);
    painter->restore();
}

} // namespace vantle
