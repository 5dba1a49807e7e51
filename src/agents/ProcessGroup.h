#pragma once

#include "platform/ProcessStat.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

class QProcess;

namespace vantle {

// Children of the agent features run in a process group of their own, so
// that stopping one also stops whatever it started.
class ProcessGroup {
public:
    using Stat = ProcessStat;

    // Makes the child that `process` starts lead a new group in our session,
    // and end when the thread that starts it ends (with the program, for the
    // GUI thread): so start it from a thread that outlives the child.
    static void isolate(QProcess& process);

    // Sends `signal` to the whole group led by `leader`; false when it is gone.
    static bool signal(qint64 leader, int signal);

    // Whether our child `pid` has ended, also when its end has not been
    // collected yet (a zombie); the child is left for QProcess to reap.
    static bool childHasEnded(qint64 pid);

    // Whether a process of the group led by `leader` still runs (zombies,
    // already dead, do not count).
    static bool isAlive(qint64 leader);

    // Asks the group led by `leader` (the process of `process`) to end
    // (SIGTERM) and gives it up to `graceMs` to do so, then kills whatever is
    // left of it (SIGKILL), also when the leader itself has ended. Returns
    // once the leader has been reaped. Blocks: never call it on the GUI thread.
    static void terminate(QProcess& process, qint64 leader, int graceMs);

    // The stat of `pid`; none when it is gone.
    static std::optional<Stat> stat(qint64 pid);
    // The processes of group `leader` that still run, with their stat.
    static QList<std::pair<qint64, Stat>> members(qint64 leader);
    // This boot's id (empty when the kernel does not tell it).
    static QByteArray bootId();
};

} // namespace vantle
