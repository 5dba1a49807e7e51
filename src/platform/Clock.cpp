/*
 * Gives the time as fractional seconds since 1970, from a replacement source when one is set, else
 * the system clock.
 */
#include "Clock.h"

#include <chrono>
#include <QMutex>

namespace vantle {

namespace {
QMutex g_clockMutex;
std::function<double()> g_source;
} // namespace

double Clock::now() {
    {
        QMutexLocker lock(&g_clockMutex);
        // The source runs with the lock held, so it must not call Clock itself.
        if (g_source)
            return g_source();
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::setSourceForTesting(std::function<double()> source) {
    QMutexLocker lock(&g_clockMutex);
    g_source = std::move(source);
}

} // namespace vantle
