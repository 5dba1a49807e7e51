// The built program on an X server of this test's own, running a card on a
// stand-in adapter that starts a child of its own (both deaf to SIGTERM) and
// keeps its turn going: killed with SIGKILL, it leaves nothing of its run
// alive, and when the warden that ends its agents was killed first, the next
// start ends what is left.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"
#include "StandInAdapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace vantle;

namespace {

class AgentsAfterAKill : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(1100, 1200);
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults(AppPaths::configDir() + "/defaults.json").setBool("onboardingCompleted", true);
        // A turn that never ends, with a child started on the way; neither
        // obeys SIGTERM.
        ASSERT_TRUE(test::installStandInAdapter(env, "ignoreterm\npid\nspawn\nsleep 600000\n", record));
    }

    // The program, a card made and its run started; the adapter's id and
    // its child's.
    std::optional<std::pair<qint64, qint64>> startARun(QProcess*& app) {
        QFile::remove(record);
        app = run("vantle", {}, true);
        if (!app)
            return std::nullopt;
        const QString main = waitForWindow("^vantle$");
        if (main.isEmpty())
            return std::nullopt;
        test::spin(2500);
        const QPoint corner = geometryOf(main).topLeft();
        if (!makeAndOpenCard(corner, "Left running") || !click(corner + QPoint(1298, 72)))
            return std::nullopt;
        qint64 adapter = 0, child = 0;
        test::waitUntil(
            [&] {
                for (const QString& line : test::readLines(record)) {
                    if (line.startsWith("pid "))
                        adapter = line.mid(4).toLongLong();
                    else if (line.startsWith("child "))
                        child = line.mid(6).toLongLong();
                }
                return adapter > 0 && child > 0;
            },
            30000);
        if (adapter <= 0 || child <= 0)
            return std::nullopt;
        return std::pair{adapter, child};
    }

    // Processes of this test's program's own file (the program, its
    // warden), apart from `except`: other tests run the same file on
    // displays of their own.
    QList<qint64> programProcesses(qint64 except = 0) const {
        const QString file = QFileInfo(vantle::test::builtProgram(VANTLE_BINARY)).canonicalFilePath();
        QList<qint64> found;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            const qint64 pid = entry.toLongLong();
            if (pid <= 0 || pid == except || test::processGone(pid) ||
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != file)
                continue;
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environment.open(QIODevice::ReadOnly) &&
                environment.readAll().split('\0').contains("DISPLAY=" + display.toUtf8()))
                found << pid;
        }
        return found;
    }

    QString record = QDir::homePath() + "/adapter-record.txt";
};

} // namespace

TEST_F(AgentsAfterAKill, NothingOfAKilledRunIsLeftAlive) {
    QProcess* app = nullptr;
    const auto started = startARun(app);
    ASSERT_TRUE(started) << (app ? app->readAll().toStdString() : std::string());
    const auto [adapter, child] = *started;
    const qint64 program = app->processId();
    EXPECT_EQ(test::groupOf(child), adapter) << "the child is in the adapter's group";
    ASSERT_FALSE(test::processGone(child));

    ::kill(pid_t(program), SIGKILL);
    ASSERT_TRUE(app->waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::runningInSession(program).isEmpty(); }, 15000))
        << "still running: " << test::runningInSession(program).size();
    EXPECT_TRUE(test::processGone(adapter));
    EXPECT_TRUE(test::processGone(child));
    EXPECT_TRUE(test::waitUntil([&] { return programProcesses().isEmpty(); }, 15000)) << "the warden stayed";
}

// With the warden gone too, the adapter ends with the program and its child
// is ended by the next start, which the record of the run tells.
TEST_F(AgentsAfterAKill, TheNextStartEndsWhatAKilledRunLeft) {
    QProcess* app = nullptr;
    const auto started = startARun(app);
    ASSERT_TRUE(started) << (app ? app->readAll().toStdString() : std::string());
    const auto [adapter, child] = *started;
    const qint64 program = app->processId();
    const QList<qint64> wardens = programProcesses(program);
    ASSERT_EQ(wardens.size(), 1);
    ::kill(pid_t(wardens[0]), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return test::processGone(wardens[0]); }, 10000));

    ::kill(pid_t(program), SIGKILL);
    ASSERT_TRUE(app->waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(adapter); }, 10000))
        << "the adapter outlived the program";
    test::spin(3000);
    ASSERT_FALSE(test::processGone(child)) << "nothing but the next start was left to end it";

    QProcess* next = run("vantle", {}, true);
    ASSERT_TRUE(next);
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(child); }, 20000))
        << "the next start left the last run's agent running";
    EXPECT_TRUE(test::runningInSession(program).isEmpty());
    EXPECT_FALSE(waitForWindow("^vantle$").isEmpty());
}
