#include "SpringCurve.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace vantle {

namespace {
constexpr double kSettleTolerance = 0.001;
constexpr int kSlotCount = 16;

struct SpringSlot {
    SpringCurve spring{1.0, 1.0};
    double duration = 0;
    bool used = false;
};

std::array<SpringSlot, kSlotCount>& springSlots() {
    static std::array<SpringSlot, kSlotCount> all;
    return all;
}

template <int I>
qreal slotValue(qreal progress) {
    const SpringSlot& slot = springSlots()[I];
    return progress >= 1.0 ? 1.0 : slot.spring.valueAt(progress * slot.duration);
}

template <int... I>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(I)> makeSlotFunctions(std::integer_sequence<int, I...>) {
    return {&slotValue<I>...};
}

const std::array<QEasingCurve::EasingFunction, kSlotCount>& slotFunctions() {
    static constexpr auto functions = makeSlotFunctions(std::make_integer_sequence<int, kSlotCount>{});
    return functions;
}
} // namespace

SpringCurve::SpringCurve(double response, double dampingFraction)
    : m_omega(2.0 * std::numbers::pi / std::max(response, 1e-3)), m_zeta(std::max(dampingFraction, 0.01)) {}

double SpringCurve::valueAt(double t) const {
    const double w = m_omega;
    const double z = m_zeta;
    if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        return 1.0 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    if (z == 1.0)
        return 1.0 - std::exp(-w * t) * (1.0 + w * t);
    const double root = w * std::sqrt(z * z - 1.0);
    const double r1 = -z * w + root;
    const double r2 = -z * w - root;
    return 1.0 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

double SpringCurve::settleDuration() const {
    if (m_zeta < 1.0) {
        // The oscillation stays inside an exponential envelope.
        const double amplitude = 1.0 / std::sqrt(1.0 - m_zeta * m_zeta);
        return std::log(amplitude / kSettleTolerance) / (m_zeta * m_omega);
    }
    // Without overshoot the distance to the target only shrinks: bisect.
    double lo = 0.0;
    double hi = 1.0;
    while (1.0 - valueAt(hi) > kSettleTolerance)
        hi *= 2.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        (1.0 - valueAt(mid) > kSettleTolerance ? lo : hi) = mid;
    }
    return hi;
}

QEasingCurve SpringCurve::easingCurve() const {
    // Custom easing takes a plain function, so each distinct spring gets one
    // of a fixed set of slots. (Qt 6.4's Bézier-spline curves corrupt memory
    // when copied with more than a few segments, so no spline here.)
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    for (int i = 0; i < kSlotCount; ++i) {
        SpringSlot& slot = springSlots()[i];
        if (!slot.used) {
            slot.spring = *this;
            slot.duration = settleDuration();
            slot.used = true;
        } else if (slot.spring.m_omega != m_omega || slot.spring.m_zeta != m_zeta) {
            continue;
        }
        QEasingCurve curve;
        curve.setCustomType(slotFunctions()[i]);
        return curve;
    }
    // More distinct springs than slots: an ease that overshoots or not alike.
    return QEasingCurve(m_zeta < 1.0 ? QEasingCurve::OutBack : QEasingCurve::OutCubic);
}

} // namespace vantle
