#include "EmptyStateGlyph.h"

#include "ui/components/Theme.h"
#include "ui/components/VantleGlyph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

namespace vantle {

namespace {

// A four-pointed star centred on `c`.
QPainterPath star(QPointF c, qreal r) {
    QPainterPath path;
    const qreal inner = r * 0.32;
    for (int i = 0; i < 8; ++i) {
        const qreal a = M_PI / 4 * i - M_PI / 2;
        const qreal radius = i % 2 == 0 ? r : inner;
        const QPointF p(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

} // namespace

EmptyStateGlyph::EmptyStateGlyph(bool interactive, QWidget* parent) : QWidget(parent), m_interactive(interactive) {
    // Room above for the jump and around for the spray.
    setFixedSize(interactive ? QSize(160, 48 + 40) : QSize(48, 48));
    m_jump.setDuration(360);
    m_jump.setStartValue(0.0);
    m_jump.setEndValue(1.0);
    connect(&m_jump, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        m_offset = -kJumpHeight * 4 * t * (1 - t); // up and back down
        update();
    });
    connect(&m_jump, &QVariantAnimation::finished, this, [this] {
        m_offset = 0;
        update();
    });
    m_spray.setDuration(kSprayMs);
    m_spray.setStartValue(0.0);
    m_spray.setEndValue(1.0);
    connect(&m_spray, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_sprayProgress = value.toReal();
        update();
    });
    connect(&m_spray, &QVariantAnimation::finished, this, [this] {
        m_particles.clear();
        update();
    });
    if (interactive)
        setCursor(Qt::PointingHandCursor);
}

QRectF EmptyStateGlyph::glyphRect() const {
    return QRectF((width() - kGlyphSize) / 2.0, height() - kGlyphSize + m_offset, kGlyphSize, kGlyphSize);
}

void EmptyStateGlyph::jump() {
    m_jump.stop();
    m_jump.start();
}

void EmptyStateGlyph::spray() {
    m_particles.clear();
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 12; ++i) {
        // Mostly upwards, spread over 200 degrees.
        const qreal angle = (-190 + random->bounded(200)) * M_PI / 180.0;
        m_particles.append({angle, 30.0 + random->bounded(30), 3.0 + random->bounded(3)});
    }
    m_spray.stop();
    m_spray.start();
}

void EmptyStateGlyph::mousePressEvent(QMouseEvent* event) {
    if (m_interactive && event->button() == Qt::LeftButton && glyphRect().contains(event->position()))
        emit tapped();
    else
        QWidget::mousePressEvent(event);
}

void EmptyStateGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glyphRect();
    QPen pen(Theme::textTertiary().resolved(), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(VantleGlyph::path(box));
    if (m_particles.isEmpty())
        return;
    const QPointF origin(box.left() + box.width() * 0.5, box.top() + box.height() * 0.4);
    QColor color = Theme::accentLimeDeep().resolved();
    color.setAlphaF(float(1.0 - m_sprayProgress));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal eased = 1 - (1 - m_sprayProgress) * (1 - m_sprayProgress);
    for (const Particle& particle : m_particles) {
        const QPointF at(origin.x() + std::cos(particle.angle) * particle.distance * eased,
                         origin.y() + std::sin(particle.angle) * particle.distance * eased);
        p.drawPath(star(at, particle.size));
    }
}

} // namespace vantle
