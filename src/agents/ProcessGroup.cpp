#include "ProcessGroup.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle {

void ProcessGroup::isolate(QProcess& process) {
    // Runs in the child between fork and exec: async-signal-safe calls only.
    // A group of its own, but in our session: a session of its own is
    // scheduled as a separate party, and on a busy machine that party got
    // next to no time (an adapter starved for 30 s and more before it read
    // its first request).
    // It also ends when the thread that starts it does (the death signal
    // follows that thread): a crash of ours leaves no agent running. A parent
    // gone before the signal was armed is seen as a new parent.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
}

bool ProcessGroup::signal(qint64 leader, int signal) {
    if (leader <= 0)
        return false;
    return ::kill(-static_cast<pid_t>(leader), signal) == 0;
}

bool ProcessGroup::childHasEnded(qint64 pid) {
    if (pid <= 0)
        return true;
    siginfo_t info{};
    // WNOWAIT: look only; the reaping stays with the QProcess that owns it.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == static_cast<pid_t>(pid);
}

bool ProcessGroup::isAlive(qint64 leader) {
    if (!signal(leader, 0))
        return errno == EPERM;
    // The group exists, but it may hold only zombies that wait for a parent
    // (or an init) to reap them.
    return !members(leader).isEmpty();
}

std::optional<ProcessGroup::Stat> ProcessGroup::stat(qint64 pid) { return ProcessStat::of(pid); }

QList<std::pair<qint64, ProcessGroup::Stat>> ProcessGroup::members(qint64 leader) {
    QList<std::pair<qint64, Stat>> found;
    if (leader <= 0)
        return found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* item = ::readdir(proc)) {
        if (item->d_name[0] < '1' || item->d_name[0] > '9')
            continue;
        const auto member = ProcessStat::of(item->d_name);
        if (member && member->group == leader && member->runs())
            found.append({std::atoll(item->d_name), *member});
    }
    ::closedir(proc);
    return found;
}

QByteArray ProcessGroup::bootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

void ProcessGroup::terminate(QProcess& process, qint64 leader, int graceMs) {
    if (leader <= 0 || (process.state() == QProcess::NotRunning && !isAlive(leader)))
        return;
    signal(leader, SIGTERM);
    const QDeadlineTimer grace(graceMs);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(int(grace.remainingTime()));
    // The leader may obey while a child of the group does not.
    while (isAlive(leader) && !grace.hasExpired())
        QThread::msleep(20);
    if (isAlive(leader))
        signal(leader, SIGKILL);
    // SIGKILL cannot be caught; the wait only lasts until the kernel is done.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
}

} // namespace vantle
