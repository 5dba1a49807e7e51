#include "GroupWarden.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle {

namespace {

constexpr int kMaxGroups = 4096;
// How long the groups have after SIGTERM before SIGKILL.
constexpr int kGraceSteps = 100;
constexpr long kStepNs = 20L * 1000 * 1000;

// The warden is a fork of a program with threads: from here on only
// async-signal-safe calls, and no memory but the stack.
[[noreturn]] void keepWatch(int input) {
    long groups[kMaxGroups];
    int count = 0;
    char line[32];
    int length = 0;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                if (length < int(sizeof line))
                    line[length++] = buffer[i];
                continue;
            }
            long leader = 0;
            for (int digit = 1; digit < length && line[digit] >= '0' && line[digit] <= '9'; ++digit)
                leader = leader * 10 + (line[digit] - '0');
            int at = 0;
            while (at < count && groups[at] != leader)
                ++at;
            if (length > 0 && line[0] == '+' && leader > 0 && at == count && count < kMaxGroups)
                groups[count++] = leader;
            else if (length > 0 && line[0] == '-' && at < count)
                groups[at] = groups[--count];
            length = 0;
        }
    }
    // Our program has gone: so do the groups it left.
    for (int i = 0; i < count; ++i)
        ::kill(pid_t(-groups[i]), SIGTERM);
    for (int step = 0; step < kGraceSteps; ++step) {
        bool any = false;
        for (int i = 0; i < count; ++i)
            any = any || ::kill(pid_t(-groups[i]), 0) == 0;
        if (!any)
            break;
        const timespec pause{0, kStepNs};
        ::nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < count; ++i)
        ::kill(pid_t(-groups[i]), SIGKILL);
    ::_exit(0);
}

// In the warden: nothing of ours held open but the pipe (a listening socket
// kept by it would keep the port), no signal of a terminal, none blocked.
void becomeWarden(int input) {
    ::setsid();
    if (input != STDIN_FILENO) {
        ::dup2(input, STDIN_FILENO);
    }
    if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0) {
        for (int fd = 1; fd < 65536; ++fd)
            ::close(fd);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &standard, nullptr);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignored, nullptr);
    ::sigaction(SIGHUP, &ignored, nullptr);
    ::sigaction(SIGPIPE, &ignored, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    keepWatch(STDIN_FILENO);
}

} // namespace

GroupWarden::~GroupWarden() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool GroupWarden::start() {
    if (m_fd >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle == 0) {
        // A grandchild, so that it is never a child of ours left to reap.
        const pid_t warden = ::fork();
        if (warden != 0)
            ::_exit(warden > 0 ? 0 : 1);
        becomeWarden(fds[0]);
    }
    ::close(fds[0]);
    int status = 0;
    while (middle > 0 && ::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // No warden listens when either fork failed.
    if (middle < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(fds[1]);
        return false;
    }
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    m_fd = fds[1];
    return true;
}

void GroupWarden::watch(qint64 leader) { send('+', leader); }

void GroupWarden::forget(qint64 leader) { send('-', leader); }

void GroupWarden::send(char sign, qint64 leader) {
    if (m_fd < 0 || leader <= 0)
        return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%c%lld\n", sign, static_cast<long long>(leader));
    // A line fits in the pipe whole or not at all.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, line, size_t(length));
}

} // namespace vantle
