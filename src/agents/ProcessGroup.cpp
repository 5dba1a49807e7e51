#include "ProcessGroup.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle {

namespace {

// The state and process group of /proc/<pid>/stat, or false when unreadable.
bool readStat(const char* pid, char& state, long& group) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[512];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return false;
    const QByteArray text(buffer, size);
    // "pid (name) state ppid pgrp ..."; the name may hold anything, so the
    // fields start after its last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return false;
    state = fields[0].at(0);
    bool ok = false;
    group = fields[2].toLong(&ok);
    return ok;
}

} // namespace

void ProcessGroup::isolate(QProcess& process) {
    // Runs in the child between fork and exec: async-signal-safe calls only.
    // A group of its own, but in our session: a session of its own is
    // scheduled as a separate party, and on a busy machine that party got
    // next to no time (an adapter starved for 30 s and more before it read
    // its first request).
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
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
    // (or an init) to reap them: look for a member that still runs.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool alive = false;
    while (const dirent* item = ::readdir(proc)) {
        if (item->d_name[0] < '1' || item->d_name[0] > '9')
            continue;
        char state = 0;
        long group = 0;
        if (readStat(item->d_name, state, group) && group == leader && state != 'Z' && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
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
