#pragma once

#include <QObject>

#include <functional>

namespace vantle {

// Runs work after a delay on the GUI thread. The screens' timed gates go
// through it, so that tests can move time on by hand.
class DelayScheduler {
public:
    virtual ~DelayScheduler() = default;
    // Runs `work` after `ms` milliseconds, unless `context` is gone by then.
    virtual void after(int ms, QObject* context, std::function<void()> work) = 0;

    // Single-shot timers of the event loop.
    static DelayScheduler& system();
};

} // namespace vantle
