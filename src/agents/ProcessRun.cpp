#include "ProcessRun.h"

#include "ProcessGroup.h"
#include "RunningGroups.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <csignal>

namespace vantle {

namespace {

// Waits without blocking until the child has started or failed to. Resumes
// from the event loop, never inside QProcess's own signal: the caller may
// destroy the process once the run is over.
class StartSettled {
public:
    explicit StartSettled(QProcess& process) : m_process(process) {}
    bool await_ready() const noexcept { return m_process.state() != QProcess::Starting; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        m_connection = QObject::connect(
            &m_process, &QProcess::stateChanged, &m_process, [this, awaiting](QProcess::ProcessState state) {
                if (state == QProcess::Starting)
                    return;
                QObject::disconnect(m_connection);
                QMetaObject::invokeMethod(
                    &m_process, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            });
    }
    void await_resume() const noexcept {}

private:
    QProcess& m_process;
    QMetaObject::Connection m_connection;
};

} // namespace

QCoro::Task<ProcessRun> ProcessRun::runToEnd(QProcess& process,
                                             std::optional<std::chrono::milliseconds> timeout) {
    ProcessRun run;
    ProcessGroup::isolate(process);
    const QMetaObject::Connection reading =
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&run, &process] { run.output += process.readAllStandardOutput(); });
    process.start(QIODevice::ReadOnly);
    // The child's start is reported through the event loop: running, or not
    // running with FailedToStart.
    co_await StartSettled(process);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        QObject::disconnect(reading);
        co_return run;
    }
    run.started = true;
    const qint64 leader = process.processId();
    // Ended with the program should it go first.
    RunningGroups::add(leader);
    QTimer expiry;
    if (timeout) {
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, &process, [&run, &process, leader] {
            // A child that ended just before the timer fired may not have been
            // reported yet (its end comes through the event loop too): that is
            // an ordinary end, not a time-out.
            run.timedOut = process.state() != QProcess::NotRunning && !ProcessGroup::childHasEnded(leader);
            // The group either way, so that nothing the child started outlives it;
            // the child's end then arrives as an ordinary finish.
            ProcessGroup::signal(leader, SIGKILL);
        });
        expiry.start(*timeout);
    }
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    expiry.stop();
    RunningGroups::remove(leader);
    QObject::disconnect(reading);
    run.output += process.readAllStandardOutput();
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    co_return run;
}

} // namespace vantle
