#include "RunningGroups.h"

#include "ProcessGroup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <csignal>

namespace vantle {

namespace {

struct RunningGroupList {
    QMutex mutex;
    QSet<qint64> leaders;
    bool endsAtExit = false;
};

// Never destroyed: the post routine may run while static objects go.
RunningGroupList& runningGroupList() {
    static RunningGroupList* const instance = new RunningGroupList;
    return *instance;
}

void endRunningGroupsAtExit() { RunningGroups::endAll(); }

} // namespace

void RunningGroups::add(qint64 leader) {
    if (leader <= 0)
        return;
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    all.leaders.insert(leader);
    if (!all.endsAtExit && QCoreApplication::instance()) {
        all.endsAtExit = true;
        qAddPostRoutine(endRunningGroupsAtExit);
    }
}

void RunningGroups::remove(qint64 leader) {
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    all.leaders.remove(leader);
}

bool RunningGroups::contains(qint64 leader) {
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    return all.leaders.contains(leader);
}

void RunningGroups::endAll(int graceMs) {
    RunningGroupList& all = runningGroupList();
    QSet<qint64> leaders;
    {
        QMutexLocker locker(&all.mutex);
        leaders = std::exchange(all.leaders, {});
    }
    if (leaders.isEmpty())
        return;
    for (const qint64 leader : std::as_const(leaders))
        ProcessGroup::signal(leader, SIGTERM);
    const QDeadlineTimer grace(graceMs);
    const auto anyAlive = [&leaders] {
        return std::any_of(leaders.begin(), leaders.end(), [](qint64 leader) { return ProcessGroup::isAlive(leader); });
    };
    while (anyAlive() && !grace.hasExpired())
        QThread::msleep(20);
    for (const qint64 leader : std::as_const(leaders)) {
        if (ProcessGroup::isAlive(leader))
            ProcessGroup::signal(leader, SIGKILL);
    }
}

} // namespace vantle
