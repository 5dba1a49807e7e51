#include "ProcessStat.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vantle {

std::optional<ProcessStat> ProcessStat::of(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return std::nullopt;
    const QByteArray text(buffer, size);
    // "pid (name) state ppid pgrp session ..."; the name may hold anything,
    // so the fields start after its last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 3 (the state) is the first here; the start time is field 22.
    constexpr int kStartTime = 22 - 3;
    if (fields.size() <= kStartTime || fields[0].isEmpty())
        return std::nullopt;
    ProcessStat stat;
    stat.state = fields[0].at(0);
    bool groupRead = false, sessionRead = false, startRead = false;
    stat.group = fields[2].toLongLong(&groupRead);
    stat.session = fields[3].toLongLong(&sessionRead);
    stat.startTime = fields[kStartTime].toULongLong(&startRead);
    if (!groupRead || !sessionRead || !startRead)
        return std::nullopt;
    return stat;
}

std::optional<ProcessStat> ProcessStat::of(qint64 pid) {
    if (pid <= 0)
        return std::nullopt;
    return of(QByteArray::number(pid).constData());
}

std::optional<qint64> ProcessStat::startedAtMs() const {
    // The start is counted in ticks of the clock since boot: how long ago
    // that was, on that clock, taken from the wall clock now (finer than
    // /proc/stat's boot time, which is in whole seconds).
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec sinceBoot{}, wall{};
    if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &wall) != 0)
        return std::nullopt;
    const qint64 bootMs = qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1'000'000;
    const qint64 wallMs = qint64(wall.tv_sec) * 1000 + wall.tv_nsec / 1'000'000;
    // The end of the tick it started in: nothing it did comes before.
    return wallMs - (bootMs - qint64(startTime + 1) * 1000 / perSecond);
}

} // namespace vantle
