/*
 * Paints a moving white gradient over a picture of the widget during a sweep and draws the widget
 * untouched otherwise. The band's position is computed from the time since activation, so the 16
 * ms timer only triggers repaints. It keeps running through the pauses between sweeps, when draw()
 * falls back to the plain source.
 */
#include "ShineEffect.h"

#include "platform/Clock.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace vantle {

ShineEffect::ShineEffect(QObject* parent) : QGraphicsEffect(parent) {
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] { update(); });
}

void ShineEffect::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    // Restarts the cycle, so each activation begins with a sweep.
    m_start = Clock::now();
    if (active)
        m_frames.start();
    else
        m_frames.stop();
    update();
}

std::optional<double> ShineEffect::sweepPosition(double seconds) {
    if (seconds < 0)
        return std::nullopt;
    const double inPeriod = std::fmod(seconds, kPeriodSeconds);
    if (inPeriod > kSweepSeconds)
        return std::nullopt;
    // At 2.25 s the period is 0.25 s old and easing gives 2 * 0.25 * 0.25 = 0.125.
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(inPeriod / kSweepSeconds);
}

void ShineEffect::draw(QPainter* painter) {
    const auto position = m_active ? sweepPosition(Clock::now() - m_start) : std::nullopt;
    if (!position) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    QImage lit = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF size = source.deviceIndependentSize();
    {
        QPainter band(&lit);
        band.scale(lit.devicePixelRatio(), lit.devicePixelRatio());
        // Keeps the picture's alpha, so transparent pixels stay transparent.
        band.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // A slanted band, a third of the width, travelling from fully left of
        // the widget to fully right of it.
        const qreal bandWidth = std::max(24.0, size.width() / 3);
        // A width of 120 gives a band of 40 whose centre runs from -40 to 160.
        const qreal x = -bandWidth + *position * (size.width() + 2 * bandWidth);
        QLinearGradient gradient(QPointF(x - bandWidth / 2, 0), QPointF(x + bandWidth / 2, size.height() * 0.3));
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 110));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        band.fillRect(QRectF(QPointF(0, 0), size), gradient);
    }
    painter->drawImage(offset, lit);
}

} // namespace vantle
