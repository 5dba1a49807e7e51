#pragma once

#include <QtGlobal>

#include <optional>

namespace vantle {

// What /proc/<pid>/stat tells of a process.
struct ProcessStat {
    char state = 0;
    qint64 group = 0;
    qint64 session = 0;
    // Clock ticks after boot: with the boot's id, a process's identity that
    // a reused id never shares.
    quint64 startTime = 0;

    // Of the process `pid` (as /proc names it); none when it is gone.
    static std::optional<ProcessStat> of(const char* pid);
    static std::optional<ProcessStat> of(qint64 pid);
    // Neither a zombie nor dead.
    bool runs() const { return state != 'Z' && state != 'X'; }
    // When it started, in ms since 1970, at the latest: the end of the
    // clock's tick (10 ms) it started in.
    std::optional<qint64> startedAtMs() const;
};

} // namespace vantle
