/*
 * Keeps the set of process groups that are running now and mirrors each change to a record on disk
 * and to a warden. A run calls add once its child has started and remove once it has ended; what
 * is still listed when the application object goes is ended by endAll. keepRecord deals with
 * groups an earlier run left in the record, then starts this run's record. One mutex guards the
 * shared state, as calls may come from different threads.
 */
#include "RunningGroups.h"

#include "GroupRecord.h"
#include "GroupWarden.h"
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
    GroupRecord record;
    GroupWarden warden;
    // The program keeps a record: the warden is forked with the first group,
    // not at start, which most runs never need.
    bool watched = false;
};

// Never destroyed: the post routine may run while static objects go.
RunningGroupList& runningGroupList() {
    static RunningGroupList* const instance = new RunningGroupList;
    return *instance;
}

void endRunningGroupsAtExit() { RunningGroups::endAll(); }

} // namespace

int RunningGroups::keepRecord(const QString& path) {
    // The old entries must be read and dealt with before the same path is opened for this run.
    const qsizetype ended = GroupRecord::endLeftovers(GroupRecord::read(path)).size();
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    all.record.open(path);
    all.watched = true;
    if (!all.leaders.isEmpty())
        all.warden.start();
    // Groups added before this call are entered now, so the order of add and keepRecord does not
    // matter.
    for (const qint64 leader : std::as_const(all.leaders)) {
        if (const auto group = GroupRecord::describe(leader))
            all.record.added(*group);
        all.warden.watch(leader);
    }
    return int(ended);
}

void RunningGroups::add(qint64 leader) {
    if (leader <= 0)
        return;
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    // Adds are not counted: after two adds of one leader, a single remove drops it.
    if (all.leaders.contains(leader))
        return;
    all.leaders.insert(leader);
    // A leader already gone has no group left to record.
    if (const auto group = GroupRecord::describe(leader))
        all.record.added(*group);
    if (all.watched)
        all.warden.start();
    all.warden.watch(leader);
    // Registered once, and only when an application object exists; without one, a later add tries
    // again.
    if (!all.endsAtExit && QCoreApplication::instance()) {
        all.endsAtExit = true;
        qAddPostRoutine(endRunningGroupsAtExit);
    }
}

void RunningGroups::remove(qint64 leader) {
    RunningGroupList& all = runningGroupList();
    QMutexLocker locker(&all.mutex);
    // False as well once endAll has taken the list; it then updates the warden and the record
    // itself.
    if (!all.leaders.remove(leader))
        return;
    all.warden.forget(leader);
    if (all.leaders.isEmpty())
        all.record.cleared();
    else
        all.record.removed(leader);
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
        // Taking the whole set lets the lock go before the wait below, so add and remove on other
        // threads are not held up, and a second endAll finds nothing to do.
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
    // All groups share one grace period: three stubborn groups take graceMs together, not three
    // times that.
    while (anyAlive() && !grace.hasExpired())
        QThread::msleep(20);
    for (const qint64 leader : std::as_const(leaders)) {
        if (ProcessGroup::isAlive(leader))
            ProcessGroup::signal(leader, SIGKILL);
    }
    QMutexLocker locker(&all.mutex);
    for (const qint64 leader : std::as_const(leaders))
        all.warden.forget(leader);
    // A group may have been added during the wait; the record is then kept for it.
    if (all.leaders.isEmpty())
        all.record.cleared();
}

} // namespace vantle
