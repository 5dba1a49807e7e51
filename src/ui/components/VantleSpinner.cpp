#include "VantleSpinner.h"

#include "VantleGlyphMark.h"

#include <QPainter>

#include <cmath>

namespace vantle {

VantleSpinner::VantleSpinner(qreal size, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setFixedSize(sizeHint());
    m_rotation.setStartValue(0.0);
    m_rotation.setEndValue(360.0);
    m_rotation.setDuration(kTurnMs);
    m_rotation.setEasingCurve(QEasingCurve::Linear);
    m_rotation.setLoopCount(-1);
    connect(&m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

QSize VantleSpinner::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void VantleSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_rotation.state() == QAbstractAnimation::Paused)
        m_rotation.resume();
    else if (m_rotation.state() == QAbstractAnimation::Stopped)
        m_rotation.start();
}

void VantleSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing to see while hidden; it goes on from the same angle.
    if (m_rotation.state() == QAbstractAnimation::Running)
        m_rotation.pause();
}

void VantleSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF frame(0, 0, m_size, m_size);
    frame.moveCenter(QRectF(rect()).center());
    VantleGlyphMark::paintGlyph(painter, frame, m_color.resolved(), m_angle);
}

} // namespace vantle
