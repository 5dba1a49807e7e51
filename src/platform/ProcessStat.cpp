#include "ProcessStat.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdio>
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
    // /proc/stat's btime: the boot, in whole seconds.
    QFile system(QStringLiteral("/proc/stat"));
    if (!system.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 boot = -1;
    for (const QByteArray& entry : system.readAll().split('\n')) {
        if (entry.startsWith("btime "))
            boot = entry.mid(6).trimmed().toLongLong();
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (boot <= 0 || perSecond <= 0)
        return std::nullopt;
    return boot * 1000 + qint64(startTime) * 1000 / perSecond;
}

} // namespace vantle
