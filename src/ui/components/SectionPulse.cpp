/*
 * Turns each start into a sorted list of timed eases and derives the look at a given moment by
 * replaying that list from rest. No state advances between calls, so the caller's clock may tick
 * unevenly.
 */
#include "SectionPulse.h"

#include "ui/effects/Animation.h"

#include <algorithm>

namespace vantle {

void SectionPulse::start(double now) {
    for (int beat = 0; beat < kBeats; ++beat) {
        const double at = now + beat * kBeatInterval;
        m_steps.append({at, 1.0});
        m_steps.append({at + kEaseSeconds, 0.0});
    }
    // A start during an earlier pulse interleaves its steps with those left; progressAt() and
    // isRunning() both rely on ascending times.
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
}

double SectionPulse::progressAt(double now) const {
    static const QEasingCurve ease = Animation::easeInOut(kEaseSeconds).curve();
    // Each ease starts from wherever the previous one had got to.
    double value = 0.0;
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const Step& step = m_steps[i];
        if (step.at > now)
            break;
        const double from = value;
        // An ease cut short by the next step hands over the value reached by then, so overlapping
        // beats don't jump.
        const bool interrupted = i + 1 < m_steps.size() && m_steps[i + 1].at <= now;
        const double until = interrupted ? m_steps[i + 1].at : now;
        const double t = std::clamp((until - step.at) / kEaseSeconds, 0.0, 1.0);
        value = from + (step.target - from) * ease.valueForProgress(t);
    }
    return value;
}

SectionPulse::Look SectionPulse::lookAt(double now) const {
    const double p = progressAt(now);
    return Look{1.0 + (kPeakScale - 1.0) * p, 1.0 - (1.0 - kPeakOpacity) * p};
}

bool SectionPulse::isRunning(double now) const {
    return !m_steps.isEmpty() && now < m_steps.last().at + kEaseSeconds;
}

} // namespace vantle
