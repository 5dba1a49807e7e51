/*
 * Draws the widget through a perspective rotation whose angle comes from a motion model. kick()
 * speeds the model up and starts a 16 ms timer; each tick advances the model by the time really
 * elapsed and repaints. The timer stops once the model rests.
 */
#include "SpinEffect.h"

#include "ReduceMotion.h"
#include "platform/Clock.h"

#include <QPainter>

#include <cmath>

namespace vantle {

SpinEffect::SpinEffect(QPointF unitAnchor, QObject* parent) : QGraphicsEffect(parent), m_anchor(unitAnchor) {
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        const double now = Clock::now();
        m_motion.advance(std::max(0.0, now - m_last));
        m_last = now;
        if (m_motion.isResting())
            m_frames.stop();
        update();
    });
}

void SpinEffect::kick() {
    if (ReduceMotion::shared().isOn())
        return;
    m_motion.kick();
    // Without this the idle time before the kick would count as spinning.
    m_last = Clock::now();
    m_frames.start();
}

void SpinEffect::draw(QPainter* painter) {
    const double angle = std::fmod(m_motion.angle(), 360.0);
    if (std::abs(angle) < 1e-3) {
        drawSource(painter);
        return;
    }
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF anchor(bounds.left() + m_anchor.x() * bounds.width(), bounds.top() + m_anchor.y() * bounds.height());
    QTransform turn;
    turn.translate(anchor.x(), anchor.y());
    // QTransform's rotation about the y axis projects with a perspective.
    turn.rotate(angle, Qt::YAxis);
    // Applied to points first: it moves the anchor to the origin, where the turn happens.
    turn.translate(-anchor.x(), -anchor.y());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(turn, true);
    drawSource(painter);
    painter->restore();
}

} // namespace vantle
