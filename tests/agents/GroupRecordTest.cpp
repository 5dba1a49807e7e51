// What a crash of ours leaves running is ended, and nothing else: the record
// of our children's process groups on disk, read at the next start; the
// warden that ends them when we go; the death signal of a child.
#include "agents/GroupRecord.h"
#include "agents/GroupWarden.h"
#include "agents/ProcessGroup.h"
#include "agents/RunningGroups.h"

#include "AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace vantle;

namespace {

// A child in a group of its own, as ours are started: `sleep 60`, or a
// shell that leaves a `sleep 60` in its group and ends (the leader gone).
struct Child {
    explicit Child(bool leaderEnds) {
        ProcessGroup::isolate(process);
        process.start(leaderEnds ? "/bin/sh" : "sleep",
                      leaderEnds ? QStringList{"-c", "sleep 60 & echo $!"} : QStringList{"60"});
        process.waitForStarted(10000);
        leader = process.processId();
        member = leader;
        if (leaderEnds) {
            process.waitForFinished(10000);
            member = process.readAllStandardOutput().trimmed().toLongLong();
        }
    }
    ~Child() {
        ProcessGroup::signal(leader, SIGKILL);
        process.waitForFinished(10000);
    }
    GroupRecord::Group group() const {
        const auto stat = ProcessGroup::stat(leader);
        return {leader, stat ? stat->startTime : 0, stat ? stat->session : 0};
    }

    QProcess process;
    qint64 leader = 0;
    qint64 member = 0;
};

QByteArray recordText(const QByteArray& bootId, qint64 owner, quint64 ownerStart, const GroupRecord::Group& group) {
    return "vantle-groups " + bootId + ' ' + QByteArray::number(owner) + ' ' + QByteArray::number(ownerStart) +
           "\n+ " + QByteArray::number(group.leader) + ' ' + QByteArray::number(group.startTime) + ' ' +
           QByteArray::number(group.session) + '\n';
}

TEST(GroupRecord, OnlyWhatIsStillTheRecordedGroupIsEnded) {
    const auto self = ProcessGroup::stat(::getpid());
    ASSERT_TRUE(self);
    const QByteArray boot = ProcessGroup::bootId();
    ASSERT_FALSE(boot.isEmpty());
    struct Case {
        const char* name;
        bool leaderEnds;
        // Changes what is recorded of the group or of its owner.
        std::function<void(QByteArray& boot, qint64& owner, quint64& ownerStart, GroupRecord::Group&)> record;
        bool ended;
    };
    const auto asIs = [](QByteArray&, qint64&, quint64&, GroupRecord::Group&) {};
    const Case cases[] = {
        {"the recorded leader", false, asIs, true},
        {"its id now another process's", false,
         [](QByteArray&, qint64&, quint64&, GroupRecord::Group& group) { group.startTime += 1; }, false},
        {"recorded on another boot", false, [](QByteArray& id, qint64&, quint64&, GroupRecord::Group&) { id = "another"; },
         false},
        {"its owner still runs", false,
         [&](QByteArray&, qint64& owner, quint64& start, GroupRecord::Group&) {
             owner = ::getpid();
             start = self->startTime;
         },
         false},
        {"leader gone, a process it started", true, asIs, true},
        {"leader gone, a process of another session", true,
         [](QByteArray&, qint64&, quint64&, GroupRecord::Group& group) { group.session += 1; }, false},
        {"leader gone, a process older than the leader", true,
         [](QByteArray&, qint64&, quint64&, GroupRecord::Group& group) { group.startTime += 100000; }, false},
    };
    const QString path = test::scratchDir("records") + "/running-groups";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child child(c.leaderEnds);
        ASSERT_GT(child.member, 0);
        GroupRecord::Group group = child.group();
        if (c.leaderEnds) {
            // The shell's stat is gone with it: what it was, from its member.
            const auto member = ProcessGroup::stat(child.member);
            ASSERT_TRUE(member);
            group = {child.leader, member->startTime, member->session};
        }
        QByteArray bootId = boot;
        qint64 owner = 0;
        quint64 ownerStart = 0;
        c.record(bootId, owner, ownerStart, group);
        test::writeFile(path, recordText(bootId, owner, ownerStart, group));

        const GroupRecord::Contents contents = GroupRecord::read(path);
        ASSERT_EQ(contents.groups.size(), 1);
        const QList<qint64> ended = GroupRecord::endLeftovers(contents);
        EXPECT_EQ(ended, c.ended ? QList<qint64>{child.member} : QList<qint64>{});
        if (c.ended)
            EXPECT_TRUE(test::waitUntil([&] { return test::processGone(child.member); }, 10000));
        else
            EXPECT_FALSE(test::processGone(child.member));
    }
}

// Our own record: what runs is in it with its start time, what ended is not,
// and the next start ends what a run that never ended left in it.
TEST(GroupRecord, RunningGroupsKeepTheRecordTheNextStartReads) {
    const QString path = test::scratchDir("own-record") + "/running-groups";
    Child left(false);
    const GroupRecord::Group leftGroup = left.group();
    // A run that ended without a word: its owner is gone.
    test::writeFile(path, recordText(ProcessGroup::bootId(), 0, 0, leftGroup));
    EXPECT_EQ(RunningGroups::keepRecord(path), 1);
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(left.member); }, 10000));

    const QFileInfo file(path);
    EXPECT_EQ(file.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    Child first(false);
    Child second(false);
    RunningGroups::add(first.leader);
    RunningGroups::add(second.leader);
    RunningGroups::remove(first.leader);
    const GroupRecord::Contents contents = GroupRecord::read(path);
    EXPECT_EQ(contents.owner, ::getpid());
    ASSERT_EQ(contents.groups.size(), 1);
    EXPECT_EQ(contents.groups[0].leader, second.leader);
    EXPECT_EQ(contents.groups[0].startTime, second.group().startTime);
    // While we run, the record is ours: a second start leaves it alone.
    EXPECT_TRUE(GroupRecord::leftovers(contents).isEmpty());
    RunningGroups::remove(second.leader);
    EXPECT_TRUE(GroupRecord::read(path).groups.isEmpty());
}

// The warden ends the groups it watches, whole, once our end of its pipe
// closes; a group it was told has ended is left alone.
TEST(GroupWarden, EndsTheGroupsStillWatchedWhenWeGo) {
    QProcess watched;
    ProcessGroup::isolate(watched);
    watched.start("/bin/sh", {"-c", "sleep 60 & echo $!; sleep 60"});
    ASSERT_TRUE(watched.waitForReadyRead(10000));
    const qint64 started = watched.readAllStandardOutput().trimmed().toLongLong();
    Child forgotten(false);
    {
        GroupWarden warden;
        ASSERT_TRUE(warden.start());
        warden.watch(watched.processId());
        warden.watch(forgotten.leader);
        warden.forget(forgotten.leader);
    }
    EXPECT_TRUE(watched.waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(started); }, 10000));
    EXPECT_FALSE(test::processGone(forgotten.member));
}

// A child ends with the thread that started it, as it ends with the program
// when that thread is the program's own.
TEST(ProcessGroup, AChildEndsWithTheThreadThatStartedIt) {
    std::unique_ptr<QProcess> process;
    qint64 pid = 0;
    QThread* main = QThread::currentThread();
    std::unique_ptr<QThread> starter(QThread::create([&] {
        process = std::make_unique<QProcess>();
        ProcessGroup::isolate(*process);
        process->start("sleep", {"60"});
        process->waitForStarted(10000);
        pid = process->processId();
        process->moveToThread(main);
    }));
    starter->start();
    ASSERT_TRUE(starter->wait(QDeadlineTimer(30000)));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(pid); }, 10000));
    ProcessGroup::signal(pid, SIGKILL);
    process->waitForFinished(10000);
}

} // namespace
