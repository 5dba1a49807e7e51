#include "StartupProbe.h"

#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>

namespace vantle {

bool StartupProbe::isRequested() {
    return qEnvironmentVariableIsSet("VANTLE_STARTUP_PROBE");
}

StartupProbe::StartupProbe(QObject* parent) : QObject(parent) {
    m_sinceStart.start();
    m_sinceTick.start();
    m_ticker.setInterval(1);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_ticker.start();
}

void StartupProbe::tick() {
    const qint64 gap = m_sinceTick.elapsed();
    m_longestStallMs = std::max(m_longestStallMs, gap);
    m_sinceTick.restart();
    // Each long gap with when it ended, to tell which start-up step it was.
    if (gap >= kReportedStallMs) {
        std::printf("[startup-probe] stall-ms=%lld ended-at-ms=%lld\n", static_cast<long long>(gap),
                    static_cast<long long>(m_sinceStart.elapsed()));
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
