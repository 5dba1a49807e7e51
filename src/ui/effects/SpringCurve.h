#pragma once

#include <QEasingCurve>

namespace vantle {

// The motion of a unit mass on a spring released from 0 towards 1, in the
// terms designers use: `response` (seconds per undamped oscillation) and
// `dampingFraction` (1 = critically damped, below 1 overshoots).
class SpringCurve {
public:
    SpringCurve(double response, double dampingFraction);

    // Position at `seconds` after release.
    double valueAt(double seconds) const;
    // Seconds until the spring stays within 0.1 % of its target.
    double settleDuration() const;
    // The motion over settleDuration() as an easing curve; it may overshoot
    // 1. Up to sixteen distinct springs get their exact curve.
    QEasingCurve easingCurve() const;

private:
    double m_omega;
    double m_zeta;
};

} // namespace vantle
