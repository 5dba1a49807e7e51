#include "ServerCheckRun.h"

#include "ClaudeRunner.h"
#include "MCPHealth.h"
#include "ProcessGroup.h"
#include "RunningGroups.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>

namespace vantle {

ServerCheckRun::ServerCheckRun(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_timeout(timeout) {}

ServerCheckRun::~ServerCheckRun() {
    // A list still running goes with its whole group; the process's own
    // destructor then reaps it.
    for (QProcess* list : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        if (list->state() != QProcess::NotRunning) {
            ProcessGroup::signal(list->processId(), SIGKILL);
            RunningGroups::remove(list->processId());
        }
    }
}

void ServerCheckRun::start(const QString& workspace) {
    // The search may run `which` for seconds: it runs off the GUI thread.
    [](QPointer<ServerCheckRun> self, QString workspace) -> QCoro::Task<void> {
        auto finding = ClaudeRunner::findClaudeExecutableAsync();
        const std::optional<QString> claude = co_await finding;
        if (!self)
            co_return;
        if (claude)
            self->runList(*claude, workspace);
        else
            self->deleteLater();
    }(this, workspace);
}

void ServerCheckRun::runList(const QString& claude, const QString& workspace) {
    auto* process = new QProcess(this);
    MCPHealth::prepareList(*process, claude, workspace);
    ProcessGroup::isolate(*process);
    // The time-out every run of `claude` has: a hung tool goes with its group.
    auto* expiry = new QTimer(process);
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, process, [process] {
        const qint64 leader = process->processId();
        // A list that ended as the timer fired is no hung one.
        if (!ProcessGroup::childHasEnded(leader))
            process->setProperty("timedOut", true);
        ProcessGroup::signal(leader, SIGKILL);
    });
    connect(process, &QProcess::started, process, [process, expiry, timeout = m_timeout] {
        process->setProperty("leader", process->processId());
        RunningGroups::add(process->processId());
        expiry->start(timeout);
    });
    connect(process, &QProcess::finished, this, [this, process] {
        RunningGroups::remove(process->property("leader").toLongLong());
        deleteLater();
        // A cut-off list is no answer.
        if (process->property("timedOut").toBool())
            return;
        if (const auto note = MCPHealth::signInNote(MCPHealth::parseOutput(process->readAllStandardOutput())))
            emit noteReady(*note);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            deleteLater();
    });
    process->start(QIODevice::ReadOnly);
}

} // namespace vantle
