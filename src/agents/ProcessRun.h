#pragma once

#include <QByteArray>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace vantle {

// What a finished child printed on its read channel, and how it ended.
struct ProcessRun {
    bool started = false;
    QByteArray output;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    // The child outlived the time-out and its group was killed.
    bool timedOut = false;

    bool exitedCleanly() const { return started && exitStatus == QProcess::NormalExit && exitCode == 0; }

    // Starts `process`, as the caller set it up, in a process group of its
    // own, collects its output and waits for its end without blocking the
    // GUI thread. `process` must outlive the wait. With a `timeout`, a child
    // still running when it expires is killed with its whole group.
    static QCoro::Task<ProcessRun> runToEnd(QProcess& process,
                                            std::optional<std::chrono::milliseconds> timeout = std::nullopt);
};

} // namespace vantle
