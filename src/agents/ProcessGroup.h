#pragma once

#include <QtGlobal>

class QProcess;

namespace vantle {

// Children of the agent features run in a process group of their own, so
// that stopping one also stops whatever it started.
class ProcessGroup {
public:
    // Makes the child that `process` starts lead a new session and group.
    static void isolate(QProcess& process);

    // Sends `signal` to the whole group led by `leader`; false when it is gone.
    static bool signal(qint64 leader, int signal);

    // Asks the group to end (SIGTERM), waits up to `graceMs` for the leader,
    // then kills the group (SIGKILL). Returns once the leader has been reaped.
    static void terminate(QProcess& process, int graceMs);
};

} // namespace vantle
