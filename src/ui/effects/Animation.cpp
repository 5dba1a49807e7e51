/*
 * Builds animation settings, an easing curve with a duration, that applyTo copies onto a
 * QVariantAnimation. Springs are computed once per pair of parameters and kept in a table under a
 * mutex; motionAdapted swaps any animation for the instant one while reduced motion is on.
 */
#include "Animation.h"

#include "ReduceMotion.h"
#include "SpringCurve.h"

#include <QHash>
#include <QMutex>
#include <QVariantAnimation>

#include <cmath>

namespace vantle {

namespace {
// At least 1 ms: 0.25 gives 250, while 0.0001 rounds to 0 and is raised to 1.
int milliseconds(double seconds) { return std::max(1, int(std::lround(seconds * 1000.0))); }
} // namespace

Animation Animation::instant() { return Animation(QEasingCurve(QEasingCurve::Linear), 10); }

Animation Animation::linear(double seconds) { return Animation(QEasingCurve(QEasingCurve::Linear), milliseconds(seconds)); }

Animation Animation::easeInOut(double seconds) {
    return Animation(QEasingCurve(QEasingCurve::InOutQuad), milliseconds(seconds));
}

Animation Animation::spring(double response, double dampingFraction) {
    // Every press of every button asks for the same few springs.
    static QMutex mutex;
    static QHash<QPair<double, double>, Animation> made;
    const QPair<double, double> key(response, dampingFraction);
    QMutexLocker lock(&mutex);
    if (auto it = made.constFind(key); it != made.constEnd())
        return *it;
    const SpringCurve spring(response, dampingFraction);
    const Animation animation(spring.easingCurve(), milliseconds(spring.settleDuration()));
    made.insert(key, animation);
    return animation;
}

// The setting is read at this call; a result already taken does not follow later changes.
Animation Animation::motionAdapted() const { return ReduceMotion::shared().isOn() ? instant() : *this; }

void Animation::applyTo(QVariantAnimation& animation) const {
    animation.setEasingCurve(m_curve);
    animation.setDuration(m_durationMs);
}

} // namespace vantle
