/*
 * Provides the scheduler used outside tests as one shared instance, made on the first call to
 * system() and backed by Qt's single-shot timers.
 */
#include "DelayScheduler.h"

#include <QTimer>

namespace vantle {

namespace {
class TimerScheduler final : public DelayScheduler {
public:
    void after(int ms, QObject* context, std::function<void()> work) override {
        QTimer::singleShot(ms, context, std::move(work));
    }
};
} // namespace

DelayScheduler& DelayScheduler::system() {
    static TimerScheduler scheduler;
    return scheduler;
}

} // namespace vantle
