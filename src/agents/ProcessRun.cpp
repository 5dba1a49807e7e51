#include "ProcessRun.h"

#include "ProcessGroup.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <csignal>

namespace vantle {

QCoro::Task<ProcessRun> ProcessRun::runToEnd(QProcess& process,
                                             std::optional<std::chrono::milliseconds> timeout) {
    ProcessRun run;
    ProcessGroup::isolate(process);
    const QMetaObject::Connection reading =
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&run, &process] { run.output += process.readAllStandardOutput(); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        QObject::disconnect(reading);
        co_return run;
    }
    run.started = true;
    QTimer expiry;
    if (timeout) {
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, &process, [&run, &process] {
            // The group, so that what the child started goes with it; its end
            // then arrives as an ordinary finish.
            run.timedOut = true;
            ProcessGroup::signal(process.processId(), SIGKILL);
        });
        expiry.start(*timeout);
    }
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    expiry.stop();
    QObject::disconnect(reading);
    run.output += process.readAllStandardOutput();
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    co_return run;
}

} // namespace vantle
