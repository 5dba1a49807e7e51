#include "agents/ProcessRun.h"

#include "AgentTestUtil.h"
#include "support/TaskProbe.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vantle;
using namespace std::chrono_literals;

namespace {

struct StartCase {
    const char* name;
    QString program;
    QStringList arguments;
    bool started;
    QByteArray output;
    int exitCode;
};

// The call hands back at once, with the child still starting; whether it
// started, and what it printed, arrives through the event loop.
TEST(ProcessRun, StartsWithoutWaitingOnTheCallersThread) {
    const StartCase cases[] = {
        {"runs",
         QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("echo out; exit 3")},
         true,
         "out\n",
         3},
        {"cannot start", test::scratchDir("run") + QStringLiteral("/no-such-program"), {}, false, {}, -1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setProgram(c.program);
        process.setArguments(c.arguments);
        QElapsedTimer clock;
        clock.start();
        const auto run = test::probe(ProcessRun::runToEnd(process, 30s));
        EXPECT_FALSE(run->done);
        EXPECT_EQ(process.state(), QProcess::Starting);
        ASSERT_TRUE(test::waitUntil([&] { return run->done; }));
        // A program that cannot start ends the run at once, not at the
        // time-out.
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_TRUE(run->value);
        EXPECT_EQ(run->value->started, c.started);
        EXPECT_EQ(run->value->output, c.output);
        EXPECT_EQ(run->value->exitCode, c.exitCode);
        EXPECT_EQ(run->value->exitedCleanly(), false);
        EXPECT_FALSE(run->value->timedOut);
    }
}

// A child that outlives the time-out goes with what it started.
TEST(ProcessRun, AChildPastItsTimeOutIsKilledWithItsGroup) {
    const QString dir = test::scratchDir("run");
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(
        {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $! > '%1/child'; wait").arg(dir)});
    const ProcessRun run = test::await(ProcessRun::runToEnd(process, 300ms));
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.exitedCleanly());
    const qint64 child = test::readLines(dir + QStringLiteral("/child")).value(0).toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(child); }));
}

// The time-out and the child's end can be due in the same turn of the event
// loop: the loop is held up until both are, so the end is seen (and reported
// through the loop) before the timer runs. A child that ended is no time-out.
TEST(ProcessRun, AChildThatEndsAsTheTimeOutFallsDueIsNotTimedOut) {
    struct Case {
        const char* name;
        const char* script;
        int exitCode;
    };
    const Case cases[] = {
        {"ends well", "echo done", 0},
        {"ends with a failure", "echo done; exit 4", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({QStringLiteral("-c"), QString::fromLatin1(c.script)});
        // Queued behind the run's own start-up step, which starts the timer:
        // the hold-up then covers both the timer and the child's end.
        QObject::connect(&process, &QProcess::started, &process, [] {
            QTimer::singleShot(0, [] { QThread::msleep(400); });
        });
        const ProcessRun run = test::await(ProcessRun::runToEnd(process, 1ms));
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, "done\n");
    }
}

} // namespace
