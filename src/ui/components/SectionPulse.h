#pragma once

#include <QList>

namespace vantle {

// The attention pulse of a section picker segment, as a function of time so
// that it can be driven by any clock: each start schedules three beats, at
// the start and 1 s and 2 s later; a beat eases the segment to 108 % and 85 %
// opacity over 0.35 s and, 0.35 s after it began, eases it back to rest over
// 0.35 s. Beats already scheduled always run; a later start adds its own.
class SectionPulse {
public:
    static constexpr double kBeatInterval = 1.0;
    static constexpr int kBeats = 3;
    static constexpr double kEaseSeconds = 0.35;
    static constexpr double kPeakScale = 1.08;
    static constexpr double kPeakOpacity = 0.85;

    struct Look {
        double scale = 1.0;
        double opacity = 1.0;
    };

    // Schedules three beats from `now` (seconds).
    void start(double now);
    Look lookAt(double now) const;
    // Whether anything still moves at or after `now`.
    bool isRunning(double now) const;

private:
    // How far towards the peak (0 rest, 1 peak) at `now`.
    double progressAt(double now) const;

    // Times at which an ease begins, with the value it heads for.
    struct Step {
        double at;
        double target;
    };
    QList<Step> m_steps;
};

} // namespace vantle
