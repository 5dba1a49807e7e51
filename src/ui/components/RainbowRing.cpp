/*
 * Paints a stroke of conical gradient colours around its parent control, turned by one animated
 * hue. The endless animation writes m_hue and asks for a repaint, and paintEvent() builds the
 * colours and the outline afresh from it. Showing starts or resumes the animation and hiding
 * pauses it, while an event filter on the control keeps the geometry equal to the control's.
 */
#include "RainbowRing.h"

#include "AccessibilityHidden.h"
#include "ContinuousShape.h"
#include "Theme.h"
#include "ui/effects/ReduceMotion.h"

#include <QConicalGradient>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace vantle {

RainbowRing::RainbowRing(QWidget* control, Shape shape, qreal lineWidth, qreal cornerRadius)
    : QWidget(control), m_shape(shape), m_lineWidth(lineWidth), m_cornerRadius(cornerRadius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    AccessibilityHidden::apply(this);
    setGeometry(control->rect());
    // A child is not told of its parent's new size, so eventFilter() listens for it.
    control->installEventFilter(this);
    // 0 and 360 degrees give the same colours, so the loop restarts without a visible jump.
    m_cycle.setStartValue(0.0);
    m_cycle.setEndValue(360.0);
    m_cycle.setDuration(kCycleMs);
    m_cycle.setEasingCurve(QEasingCurve::Linear);
    m_cycle.setLoopCount(-1);
    connect(&m_cycle, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hue = value.toReal();
        update();
    });
    raise();
}

bool RainbowRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void RainbowRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    raise();
    // Set once on appearance and never back; under reduce motion the palette
    // stays at rest.
    if (m_spin) {
        if (m_cycle.state() == QAbstractAnimation::Paused)
            m_cycle.resume();
        return;
    }
    // m_spin stays false here, so a later showing checks the setting again.
    if (ReduceMotion::shared().isOn())
        return;
    m_spin = true;
    m_cycle.start();
}

void RainbowRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing to repaint while hidden; it goes on from the same hue.
    if (m_cycle.state() == QAbstractAnimation::Running)
        m_cycle.pause();
}

QList<QColor> RainbowRing::ringColors(qreal degrees) {
    QList<QColor> colors = Theme::rainbowPalette();
    colors.append(colors.first());
    for (QColor& color : colors) {
        // Without rotation the palette colours pass through exactly, with no trip through HSV.
        if (degrees == 0)
            continue;
        float h, s, v, a;
        color.getHsvF(&h, &s, &v, &a);
        // Qt reports hue -1 for a grey, which has no hue to turn.
        if (h < 0)
            continue;
        // Hue runs from 0 to 1 here: 0.9 turned by 90 degrees is 1.15, which wraps to 0.15.
        color = QColor::fromHsvF(float(std::fmod(h + degrees / 360.0, 1.0)), s, v, a);
    }
    return colors;
}

QPainterPath RainbowRing::outline() const {
    const QRectF all(rect());
    const qreal inset = m_lineWidth / 2;
    if (m_shape == Shape::capsule)
        return ContinuousShape::capsule(all.adjusted(inset, inset, -inset, -inset));
    return ContinuousShape::insetRoundedRect(all, m_cornerRadius, inset);
}

void RainbowRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> colors = ringColors(m_hue);
    // Qt's conical gradient runs counter-clockwise from 3 o'clock; the ring
    // runs clockwise, so the stops go in from the far end.
    QConicalGradient gradient(QRectF(rect()).center(), 0);
    // With six colours last is 5, so colour 1 lands at 0.8. Colours 0 and 5 are equal, which hides
    // the seam where the gradient closes.
    const int last = int(colors.size()) - 1;
    for (int i = 0; i <= last; ++i)
        gradient.setColorAt(1.0 - double(i) / last, colors[i]);
    QPen pen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(outline(), pen);
}

} // namespace vantle
