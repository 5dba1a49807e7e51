/*
 * Runs an endless linear animation from 0 to 360 degrees and repaints the widget as the angle
 * moves. Each animation value replaces the stored angle first; drawsAnew() then decides from the
 * old and the new angle whether a repaint is due. Show and hide events start, resume and pause the
 * animation.
 */
#include "TurningIndicator.h"

#include <cmath>
#include <utility>

namespace vantle {

TurningIndicator::TurningIndicator(qreal size, const ThemeColor& color, int turnMs, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setFixedSize(sizeHint());
    m_rotation.setStartValue(0.0);
    m_rotation.setEndValue(360.0);
    m_rotation.setDuration(turnMs);
    m_rotation.setEasingCurve(QEasingCurve::Linear);
    m_rotation.setLoopCount(-1);
    connect(&m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The wrap at the end of a turn also arrives here, so `from` can be larger than the new
        // angle.
        const qreal from = std::exchange(m_angle, value.toReal());
        if (drawsAnew(from, m_angle))
            update();
    });
}

QSize TurningIndicator::sizeHint() const {
    // Rounded up so a fractional size still fits: 14.5 gives a widget of 15.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

QRectF TurningIndicator::frame() const {
    QRectF square(0, 0, m_size, m_size);
    square.moveCenter(QRectF(rect()).center());
    return square;
}

void TurningIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_rotation.state() == QAbstractAnimation::Paused)
        m_rotation.resume();
    else if (m_rotation.state() == QAbstractAnimation::Stopped)
        m_rotation.start();
}

void TurningIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing to see while hidden; it goes on from the same angle.
    if (m_rotation.state() == QAbstractAnimation::Running)
        m_rotation.pause();
}

} // namespace vantle
