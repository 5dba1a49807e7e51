#pragma once

#include <QEasingCurve>

class QVariantAnimation;

namespace vantle {

// How a view animates a change: a curve and a duration. Springs are custom
// curves that settle within their duration.
class Animation {
public:
    // The reduce-motion replacement for every spring and ease: linear, 10 ms.
    static Animation instant();
    static Animation linear(double seconds);
    static Animation easeInOut(double seconds);
    // A critically damped or bouncy spring: `response` is the period of the
    // undamped oscillation in seconds, `dampingFraction` 1 for no overshoot.
    static Animation spring(double response, double dampingFraction);

    // This animation, or instant() while reduce motion is on.
    Animation motionAdapted() const;

    const QEasingCurve& curve() const { return m_curve; }
    int durationMs() const { return m_durationMs; }

    // Sets the curve and duration of `animation`.
    void applyTo(QVariantAnimation& animation) const;

    bool operator==(const Animation& other) const {
        return m_durationMs == other.m_durationMs && m_curve == other.m_curve;
    }

private:
    Animation(QEasingCurve curve, int durationMs) : m_curve(std::move(curve)), m_durationMs(durationMs) {}

    QEasingCurve m_curve;
    int m_durationMs;
};

} // namespace vantle
