#include "ProcessGroup.h"

#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vantle {

void ProcessGroup::isolate(QProcess& process) {
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([] { ::setsid(); });
}

bool ProcessGroup::signal(qint64 leader, int signal) {
    if (leader <= 0)
        return false;
    return ::kill(-static_cast<pid_t>(leader), signal) == 0;
}

void ProcessGroup::terminate(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 leader = process.processId();
    signal(leader, SIGTERM);
    if (process.waitForFinished(graceMs))
        return;
    signal(leader, SIGKILL);
    // SIGKILL cannot be caught; the wait only lasts until the kernel is done.
    process.waitForFinished(-1);
}

} // namespace vantle
