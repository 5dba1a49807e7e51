/*
 * Paints bursts of stars on a child widget laid over its host. fire() records a burst with its
 * start time and starts a 16 ms timer; each tick drops the bursts that have outlived lifetime()
 * and repaints. paintEvent() derives a particle's place, turn, size and opacity from its index and
 * the burst's age, so no particle state is kept. When the last burst goes, the timer stops and the
 * widget hides.
 */
#include "ParticleSpray.h"

#include "ReduceMotion.h"
#include "platform/Clock.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace vantle {

namespace {

// A four-pointed star centred on the origin, `size` across.
QPainterPath star(qreal size) {
    const qreal r = size / 2, waist = size * 0.12;
    QPainterPath path;
    path.moveTo(0, -r);
    // The control points sit near the centre, 1.2 from each axis for size 10, which pulls the
    // sides inwards between tips 5 out.
    path.quadTo(waist, -waist, r, 0);
    path.quadTo(waist, waist, 0, r);
    path.quadTo(-waist, waist, -r, 0);
    path.quadTo(-waist, -waist, 0, -r);
    path.closeSubpath();
    return path;
}

} // namespace

ParticleSpray::ParticleSpray(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        prune();
        update();
    });
    // Keeps the empty overlay from appearing together with the host.
    hide();
}

bool ParticleSpray::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The host must still handle its own events.
    return false;
}

qreal ParticleSpray::progressAt(qreal seconds) {
    if (seconds <= 0)
        return 0;
    const qreal omega = std::sqrt(kStiffness); // mass 1, critical damping
    // Starts at 0 with no speed and nears 1 without overshoot; at omega * seconds = 1 it is 1 -
    // 2/e, about 0.26.
    return 1.0 - (1.0 + omega * seconds) * std::exp(-omega * seconds);
}

// About 1.69 s at stiffness 30.
qreal ParticleSpray::lifetime() {
    // (1 + ωt)e^(-ωt) falls below 0.001 at ωt ≈ 9.233.
    return 9.233 / std::sqrt(kStiffness);
}

void ParticleSpray::fire(QPointF unitOrigin, const QList<QColor>& colors) {
    if (ReduceMotion::shared().isOn() || colors.isEmpty())
        return;
    m_bursts.append({Clock::now(), unitOrigin, colors});
    show();
    raise();
    m_frames.start();
    update();
}

int ParticleSpray::activeBursts() const {
    const double now = Clock::now();
    int count = 0;
    for (const Burst& burst : m_bursts)
        count += now - burst.start < lifetime() ? 1 : 0;
    return count;
}

void ParticleSpray::prune() {
    const double now = Clock::now();
    m_bursts.removeIf([&](const Burst& burst) { return now - burst.start >= lifetime(); });
    if (m_bursts.isEmpty()) {
        m_frames.stop();
        hide();
    }
}

void ParticleSpray::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double now = Clock::now();
    const QPainterPath shape = star(kParticleSize);
    for (const Burst& burst : std::as_const(m_bursts)) {
        const qreal p = std::clamp(progressAt(now - burst.start), 0.0, 1.0);
        // Taken from the current size, so a running burst keeps its relative place when the host
        // resizes.
        const QPointF origin(burst.unitOrigin.x() * width(), burst.unitOrigin.y() * height());
        for (int i = 0; i < kParticles; ++i) {
            // Evenly round the circle, each a little further or nearer so the
            // burst is not a perfect ring.
            const qreal angle = 2 * M_PI * i / kParticles - M_PI / 2;
            // The first three particles end about 33, 38.5 and 44 points out.
            const qreal reach = kDistance * (0.75 + 0.25 * ((i * 7) % 5) / 4.0) * p;
            painter.save();
            painter.translate(origin + QPointF(std::cos(angle), std::sin(angle)) * reach);
            painter.rotate(90 * p + i * 20);
            painter.scale(1.0 - 0.4 * p, 1.0 - 0.4 * p);
            painter.setOpacity(1.0 - p);
            painter.setBrush(burst.colors[i % burst.colors.size()]);
            painter.drawPath(shape);
            painter.restore();
        }
    }
}

} // namespace vantle
