#include "StartupProbe.h"

#include <QEvent>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vantle {

bool StartupProbe::isRequested() {
    return qEnvironmentVariableIsSet("VANTLE_STARTUP_PROBE");
}

StartupProbe::StartupProbe(QObject* parent) : QObject(parent) {
    m_sinceStart.start();
    m_sinceTick.start();
    // This thread's scheduler statistics: how long it waited for a core.
    m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    m_atTick = schedStat();
    m_ticker.setInterval(1);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_ticker.start();
}

StartupProbe::~StartupProbe() {
    if (m_schedstat >= 0)
        ::close(m_schedstat);
}

StartupProbe::SchedStat StartupProbe::schedStat() const {
    char line[96] = {};
    if (m_schedstat < 0 || ::pread(m_schedstat, line, sizeof line - 1, 0) <= 0)
        return {};
    // "<on a core> <waiting for one> <slices>", in nanoseconds.
    char* end = nullptr;
    const qint64 running = std::strtoll(line, &end, 10);
    return {running, std::strtoll(end, nullptr, 10)};
}

void StartupProbe::tick() {
    const qint64 gap = m_sinceTick.elapsed();
    m_longestStallMs = std::max(m_longestStallMs, gap);
    m_sinceTick.restart();
    const SchedStat now = schedStat();
    const SchedStat before = std::exchange(m_atTick, now);
    // Each long gap with when it ended, to tell which start-up step it was,
    // how much of it the thread spent waiting for a core another process had
    // (a busy machine's share, not the program's) and how much on a core.
    if (gap >= kReportedStallMs) {
        // The monotonic clock's reading, too, which a watching process shares.
        std::printf("[startup-probe] stall-ms=%lld ended-at-ms=%lld waiting-ms=%lld running-ms=%lld "
                    "monotonic-ms=%lld\n",
                    static_cast<long long>(gap), static_cast<long long>(m_sinceStart.elapsed()),
                    static_cast<long long>((now.waitingNs - before.waitingNs) / 1'000'000),
                    static_cast<long long>((now.runningNs - before.runningNs) / 1'000'000),
                    static_cast<long long>(m_sinceTick.msecsSinceReference()));
        std::fflush(stdout);
    }
}

void StartupProbe::watchFirstPaint(QWidget* window) {
    if (!m_painted && window)
        window->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            std::printf("[startup-probe] first-paint at-ms=%lld\n",
                        static_cast<long long>(m_sinceStart.elapsed()));
            std::fflush(stdout);
        });
    }
    return false;
}

void StartupProbe::startupFinished(int settleMs) {
    QTimer::singleShot(settleMs, this, [this] {
        std::printf("[startup-probe] longest-stall-ms=%lld rss-kb=%lld\n",
                    static_cast<long long>(m_longestStallMs), static_cast<long long>(residentKilobytes()));
        std::fflush(stdout);
        // The benchmark quits the program the way a person does, and times it.
    });
}

qint64 StartupProbe::residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace vantle
