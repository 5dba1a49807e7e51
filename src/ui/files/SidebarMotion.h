#pragma once

#include "ui/effects/Animation.h"

#include <QObject>
#include <QVariantAnimation>

#include <functional>

class QWidget;

namespace vantle {

// The files sidebar's one animation, decided at the moment of the change:
// an ease-in-out of 0.15 s, or the instant one while reduce motion is on.
Animation sidebarAnimation();

// Draws `widget` at `opacity`; the effect is off when fully opaque, so the
// widget paints directly between animations.
void setWidgetOpacity(QWidget* widget, qreal opacity);

// A number a view draws (a padding, an opacity) that moves to its targets
// with the sidebar animation. `apply` gets every value on the way; the
// instant animation, or a view not on screen, takes the target at once.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    AnimatedValue(qreal initial, std::function<void(qreal)> apply, QObject* parent = nullptr);

    // Moves from the value shown now; `animate` false jumps.
    void moveTo(qreal target, bool animate = true);
    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The running animation; tests step its clock with setCurrentTime.
    QVariantAnimation& animation() { return m_animation; }

signals:
    // The target is reached (also after a jump).
    void settled(qreal value);

private:
    void show(qreal value);

    std::function<void(qreal)> m_apply;
    QVariantAnimation m_animation;
    qreal m_value;
    qreal m_target;
};

} // namespace vantle
