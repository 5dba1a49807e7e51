/*
 * Moves a drawn number to its target over a short ease, or at once when no animation is wanted. A
 * move goes from moveTo through the animation's ticks to show, which stores the value and passes
 * it to the callback; settled then reports the end. A separate helper sets a widget's opacity
 * through a graphics effect made on first use.
 */
#include "SidebarMotion.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace vantle {

Animation sidebarAnimation() {
    return Animation::easeInOut(0.15).motionAdapted();
}

void setWidgetOpacity(QWidget* widget, qreal opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // A widget holds one graphics effect, so Qt deletes an effect of another kind that was set
        // before.
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    effect->setEnabled(opacity < 1.0);
}

AnimatedValue::AnimatedValue(qreal initial, std::function<void(qreal)> apply, QObject* parent)
    : QObject(parent), m_apply(std::move(apply)), m_value(initial), m_target(initial) {
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { show(v.toReal()); });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        show(m_target);
        emit settled(m_target);
    });
}

void AnimatedValue::moveTo(qreal target, bool animate) {
    m_target = target;
    // Stopping early does not emit finished, so a move cut short by another does not report
    // settled for its old target.
    m_animation.stop();
    const Animation animation = sidebarAnimation();
    // qFuzzyCompare is relative and does not work against 0; adding 1 to both sides lets a target
    // of 0 compare properly.
    if (!animate || animation == Animation::instant() || qFuzzyCompare(m_value + 1, target + 1)) {
        show(target);
        emit settled(target);
        return;
    }
    animation.applyTo(m_animation);
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.start();
}

void AnimatedValue::show(qreal value) {
    m_value = value;
    if (m_apply)
        m_apply(value);
}

} // namespace vantle
