#include "ProcessRun.h"

#include "ProcessGroup.h"

#include <qcoro/qcorosignal.h>

namespace vantle {

QCoro::Task<ProcessRun> ProcessRun::runToEnd(QProcess& process) {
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
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    QObject::disconnect(reading);
    run.output += process.readAllStandardOutput();
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    co_return run;
}

} // namespace vantle
