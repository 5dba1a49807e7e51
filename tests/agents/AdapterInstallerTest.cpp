#include "agents/AdapterInstallWatch.h"
#include "agents/AdapterInstaller.h"
#include "agents/HarnessDetector.h"
#include "agents/ProcessGroup.h"
#include "agents/RunningGroups.h"

#include "AgentTestUtil.h"
#include "platform/Defaults.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Kind = AdapterInstaller::Phase::Kind;

// A stand-in npm in ~/.local/bin, a folder the installer puts ahead of the
// login shell's own PATH. Its install step runs the script that each test
// writes; "prefix -g" prints ~/npm-prefix when that file exists.
class AdapterInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = QDir::homePath();
        // Should the real npm ever be reached, it installs into the sandbox.
        qputenv("npm_config_prefix", (test::sandboxRoot() + "/real-npm-prefix").toUtf8());
        test::writeScript(home + "/.local/bin/npm",
                          "echo \"$*\" >> \"$HOME/npm-calls\"\n"
                          "case \"$1\" in\n"
                          "  prefix) [ -f \"$HOME/npm-prefix\" ] || exit 1; cat \"$HOME/npm-prefix\" ;;\n"
                          "  install) . \"$HOME/npm-install.sh\" ;;\n"
                          "esac\n");
    }

    void installStep(const QByteArray& script) { test::writeFile(home + "/npm-install.sh", script); }

    void install() {
        installer.install(HarnessDefinition::claudeCode(), [this] { ++finished; });
    }

    bool settled() const { return installer.phase().kind != Kind::installing; }

    QStringList calls() const { return test::readLines(home + "/npm-calls"); }

    QString home;
    AdapterInstaller installer;
    int finished = 0;
};

const QString kCommandLine = "$ npm install -g @agentclientprotocol/claude-agent-acp";

TEST_F(AdapterInstallerTest, ASuccessfulInstallLogsItsOutputAndStoresNpmsFolder) {
    test::writeFile(home + "/npm-prefix", "/opt/n\n");
    installStep("printf 'added 1 package\\n\\n'\nsleep 0.2\nprintf 'in 1s\\r\\nok\\n' >&2\nexit 0\n");
    install();
    EXPECT_EQ(installer.phase().kind, Kind::installing);
    EXPECT_EQ(installer.log(), QStringList{kCommandLine});

    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::succeeded));
    EXPECT_EQ(installer.log(), (QStringList{kCommandLine, "added 1 package", "in 1s\r\nok"}));
    EXPECT_EQ(calls(), (QStringList{"install -g @agentclientprotocol/claude-agent-acp", "prefix -g"}));
    EXPECT_EQ(Defaults::standard().string(HarnessDetector::npmGlobalBinDirKey), "/opt/n/bin");
    test::spin(200);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdapterInstallerTest, AFailedInstallNamesNpmsErrorAndAnotherStartsAfresh) {
    struct Case {
        const char* name;
        QByteArray step;
        QString message;
    };
    const Case cases[] = {
        {"no registry (npm 10 and later)",
         "echo 'npm error code ECONNREFUSED'\n"
         "echo 'npm error syscall connect'\n"
         "echo 'npm error errno ECONNREFUSED'\n"
         "echo 'npm error FetchError: request to http://127.0.0.1:9/x failed, reason: connect ECONNREFUSED' >&2\n"
         "echo 'npm error     at ClientRequest.<anonymous> (index.js:130:14) {'\n"
         "echo 'npm error   code: ECONNREFUSED'\n"
         "echo 'npm error }'\n"
         "echo 'npm error'\n"
         "echo 'npm error A complete log of this run can be found in: /x/debug-0.log'\n"
         "exit 1\n",
         "Install exited with status 1: FetchError: request to http://127.0.0.1:9/x failed, reason: connect "
         "ECONNREFUSED"},
        {"unknown package (older npm)",
         "echo 'npm ERR! code E404'\necho 'npm ERR! 404 Not Found - GET https://r/x - Not found'\n"
         "echo 'npm ERR! 404'\nexit 1\n",
         "Install exited with status 1: 404 Not Found - GET https://r/x - Not found"},
        {"no npm at all", "echo 'sh: 1: npm: not found' >&2\nexit 127\n",
         "Install exited with status 127. Is npm installed?"},
        {"npm says nothing", "exit 3\n", "Install exited with status 3. Is npm installed?"},
    };
    Defaults::standard().setString(HarnessDetector::npmGlobalBinDirKey, "/kept/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        installStep(c.step);
        install();
        ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
        EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::failed(c.message));
    }

    // Succeeds, but npm names no prefix: the stored folder stays.
    finished = 0;
    installStep("echo again\n");
    install();
    EXPECT_EQ(installer.log(), QStringList{kCommandLine});
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_EQ(installer.phase().kind, Kind::succeeded);
    EXPECT_EQ(installer.log(), (QStringList{kCommandLine, "again"}));
    EXPECT_EQ(Defaults::standard().string(HarnessDetector::npmGlobalBinDirKey), "/kept/bin");
}

// The real npm, with its registry on a port of the test's own that drops
// each connection at once: npm tries again after the short waits the
// installer sets (its defaults wait ten seconds and more), then fails, and
// the failure names what npm said. The gaps are npm's own timers, which a
// busy machine hardly stretches, unlike npm's start.
TEST_F(AdapterInstallerTest, WithoutItsRegistryTheRealNpmRetriesSoonAndSaysWhy) {
    const QString npm = QStandardPaths::findExecutable("npm", {"/usr/local/bin", "/usr/bin", "/bin"});
    if (npm.isEmpty())
        GTEST_SKIP() << "npm is not installed";
    QFile::remove(home + "/.local/bin/npm");
    QTcpServer registry;
    ASSERT_TRUE(registry.listen(QHostAddress::LocalHost));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> attempts;
    QObject::connect(&registry, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = registry.nextPendingConnection()) {
            attempts << clock.elapsed();
            socket->abort();
            socket->deleteLater();
        }
    });
    qputenv("npm_config_registry", QStringLiteral("http://127.0.0.1:%1/").arg(registry.serverPort()).toUtf8());
    qputenv("npm_config_cache", test::scratchDir("npm-cache").toUtf8());
    qputenv("npm_config_update_notifier", "false");
    install();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 180000)) << "npm still tries after 3 minutes";
    ASSERT_GE(attempts.size(), 2) << "npm did not try again";
    for (qsizetype i = 1; i < attempts.size(); ++i)
        EXPECT_LT(attempts[i] - attempts[i - 1], 9500) << "attempt " << i;
    EXPECT_EQ(installer.phase().kind, Kind::failed);
    EXPECT_TRUE(installer.phase().message.startsWith("Install exited with status 1: "))
        << installer.phase().message.toStdString();
    EXPECT_GT(installer.phase().message.size(), QString("Install exited with status 1: ").size());
}

// Past its time-out an install is ended with its whole group, and fails.
TEST_F(AdapterInstallerTest, AnInstallPastItsTimeOutEndsWithItsGroup) {
    installStep(R"(sh -c 'echo $$ > "$HOME/child"; exec sleep 300' &
echo "$$" > "$HOME/npm-pid"
wait
)");
    installer.setTimeoutForTesting(2000);
    install();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::failed(
                                     "The install did not finish within 2 seconds and was stopped."));
    const qint64 npm = test::readLines(home + "/npm-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/child").value(0).toLongLong();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(npm) && test::processGone(child); }, 10000));
}

// One installer per adapter for the whole program: a screen opened while an
// install runs shows it and cannot start a second beside it; only the screen
// that started it ends it.
TEST_F(AdapterInstallerTest, EachAdapterHasOneSharedInstallerThatRunsOneInstallAtATime) {
    AdapterInstaller& claude = AdapterInstaller::forAdapter("claude");
    EXPECT_EQ(&AdapterInstaller::forAdapter("claude"), &claude);
    EXPECT_NE(&AdapterInstaller::forAdapter("codex"), &claude);

    installStep("echo \"$$\" >> \"$HOME/npm-pids\"\nsleep 300\n");
    AdapterInstallWatch first(claude);
    QSignalSpy firstEnds(&first, &AdapterInstallWatch::finished);
    first.install(HarnessDefinition::claudeCode());
    ASSERT_TRUE(test::waitUntil([&] { return !test::readLines(home + "/npm-pids").isEmpty(); }, 20000));
    const qint64 npm = test::readLines(home + "/npm-pids").value(0).toLongLong();
    EXPECT_TRUE(first.startedTheRunningInstall());

    // A screen opened now shows the install under way; its press starts nothing.
    AdapterInstallWatch second(claude);
    QSignalSpy secondEnds(&second, &AdapterInstallWatch::finished);
    EXPECT_EQ(second.phase().kind, Kind::installing);
    EXPECT_FALSE(second.startedTheRunningInstall());
    second.install(HarnessDefinition::claudeCode());
    test::spin(500);
    EXPECT_EQ(test::readLines(home + "/npm-pids").size(), 1);
    EXPECT_EQ(calls(), QStringList{"install -g @agentclientprotocol/claude-agent-acp"});

    // Closing the screen that joined it leaves it running.
    second.cancel();
    test::spin(300);
    EXPECT_EQ(claude.phase().kind, Kind::installing);
    EXPECT_EQ(second.phase().kind, Kind::installing);
    EXPECT_FALSE(test::processGone(npm));

    // The screen that started it ends it, and both see it end.
    first.cancel();
    EXPECT_EQ(first.phase().kind, Kind::idle);
    EXPECT_EQ(second.phase().kind, Kind::idle);
    EXPECT_EQ(firstEnds.size(), 1);
    EXPECT_EQ(secondEnds.size(), 1);
    EXPECT_TRUE(
        test::waitUntil([&] { return test::processGone(npm); }, AdapterInstaller::kCancelGraceMs + 5000));
    test::spin(300);
    EXPECT_EQ(firstEnds.size(), 1);
}

// Each screen shows the result of an install it saw run, its own or one it
// joined; a screen opened afterwards starts afresh and leaves the other's
// failure on show.
TEST_F(AdapterInstallerTest, EachScreenShowsOnlyTheResultsOfInstallsItSawRun) {
    installStep("echo 'npm error 404 Not Found - GET https://r/x'\nexit 1\n");
    AdapterInstallWatch first(installer);
    first.install(HarnessDefinition::claudeCode());
    ASSERT_TRUE(test::waitUntil([&] { return first.phase().kind == Kind::failed; }, 20000));
    EXPECT_EQ(first.phase().message, "Install exited with status 1: 404 Not Found - GET https://r/x");

    AdapterInstallWatch later(installer);
    EXPECT_EQ(later.phase().kind, Kind::idle);
    EXPECT_EQ(first.phase().kind, Kind::failed);

    // The later screen's install: the first one sees it run and end too.
    installStep("sleep 0.3\necho added\n");
    QSignalSpy firstEnds(&first, &AdapterInstallWatch::finished);
    later.install(HarnessDefinition::claudeCode());
    EXPECT_EQ(first.phase().kind, Kind::installing);
    ASSERT_TRUE(test::waitUntil([&] { return later.phase().kind == Kind::succeeded; }, 20000));
    EXPECT_EQ(first.phase().kind, Kind::succeeded);
    EXPECT_EQ(firstEnds.size(), 1);
    // One opened after that saw nothing run.
    EXPECT_EQ(AdapterInstallWatch(installer).phase().kind, Kind::idle);
}

// What the program does on its way out: a running install goes with its
// whole group, a child that ignores SIGTERM included.
TEST_F(AdapterInstallerTest, TheWayOutEndsARunningInstallWithItsGroup) {
    installStep(R"(sh -c 'trap "" TERM; echo $$ > "$HOME/child"; exec sleep 300' &
echo "$$" > "$HOME/npm-pid"
wait
)");
    install();
    ASSERT_TRUE(test::waitUntil([&] { return !test::readLines(home + "/child").isEmpty(); }, 20000));
    const qint64 npm = test::readLines(home + "/npm-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/child").value(0).toLongLong();
    const qint64 leader = installer.processId();
    ASSERT_GT(leader, 0);
    EXPECT_TRUE(RunningGroups::contains(leader));

    RunningGroups::endAll(500);
    // SIGKILL is sent by then; the kernel ends the processes a moment later.
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(npm); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(child); }, 5000))
        << "the child that ignores SIGTERM outlived the program";
    EXPECT_FALSE(RunningGroups::contains(leader));
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 10000));
}

TEST_F(AdapterInstallerTest, AnInstallWithoutRightsToNpmsFolderSaysSoWithNpmsLastLines) {
    installStep("for n in 1 2 3 4 5 6; do echo \"npm ERR! line $n\"; done\n"
                "echo 'npm ERR! code EACCES' >&2\n"
                "echo 'npm ERR! path /usr/lib/node_modules/@agentclientprotocol' >&2\n"
                "exit 243\n");
    install();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::failed(
                                     "Install exited with status 243: npm isn't allowed to write to its "
                                     "global folder.\n"
                                     "npm ERR! line 4\nnpm ERR! line 5\nnpm ERR! line 6\n"
                                     "npm ERR! code EACCES\n"
                                     "npm ERR! path /usr/lib/node_modules/@agentclientprotocol"));
}

TEST_F(AdapterInstallerTest, CancelEndsAHangingInstallWithItsWholeGroup) {
    // The child ignores SIGTERM, as a busy npm script may.
    installStep(R"(sh -c 'trap "" TERM; echo $$ > "$HOME/child"; exec sleep 300' &
echo "$$" > "$HOME/npm-pid"
echo working
wait
)");
    install();
    ASSERT_TRUE(test::waitUntil(
        [&] { return installer.log().size() == 2 && !test::readLines(home + "/child").isEmpty(); }, 20000));
    const qint64 npm = test::readLines(home + "/npm-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/child").value(0).toLongLong();
    ASSERT_GT(npm, 0);
    ASSERT_GT(child, 0);

    // A second install while one runs is ignored, and never finishes.
    installer.install(HarnessDefinition::codex(), [this] { finished += 100; });
    EXPECT_EQ(installer.log(), (QStringList{kCommandLine, "working"}));
    EXPECT_EQ(installer.phase().kind, Kind::installing);

    installer.cancel();
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::idle));
    ASSERT_TRUE(test::waitUntil([&] { return test::processGone(npm) && test::processGone(child); }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 10000));
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::idle));
    EXPECT_EQ(calls(), QStringList{"install -g @agentclientprotocol/claude-agent-acp"});

    // Idle: cancel changes nothing.
    installer.cancel();
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::idle));
    test::spin(200);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdapterInstallerTest, AShellThatCannotStartFailsWithItsReasonWithoutBlocking) {
    installStep("echo never\n");
    installer.setShellForTesting(home + "/no-such-shell");
    install();
    // The start is told later, by the event loop: install() has not waited.
    EXPECT_EQ(installer.phase().kind, Kind::installing);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 20000));
    EXPECT_EQ(installer.phase().kind, Kind::failed);
    EXPECT_TRUE(installer.phase().message.contains("No such file or directory"))
        << installer.phase().message.toStdString();
    EXPECT_EQ(installer.log(), QStringList{kCommandLine});
    EXPECT_TRUE(calls().isEmpty());

    // The next install, in a shell that starts, runs as usual.
    installer.setShellForTesting("/bin/sh");
    install();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }, 20000));
    EXPECT_EQ(installer.phase().kind, Kind::succeeded);
    EXPECT_EQ(installer.log(), (QStringList{kCommandLine, "never"}));
    test::spin(200);
    EXPECT_EQ(finished, 2);
}

// The screen's watch of an install whose shell cannot start settles on the
// failure with its reason, told once; it is not shown running for ever.
TEST_F(AdapterInstallerTest, AWatchOfAnInstallThatCannotStartSettlesOnItsFailure) {
    installStep("echo never\n");
    installer.setShellForTesting(home + "/no-such-shell");
    AdapterInstallWatch screen(installer);
    QSignalSpy ends(&screen, &AdapterInstallWatch::finished);
    screen.install(HarnessDefinition::claudeCode());
    EXPECT_EQ(screen.phase().kind, Kind::installing);
    ASSERT_TRUE(test::waitUntil([&] { return screen.phase().kind != Kind::installing; }, 20000))
        << "the screen shows the install running for ever";
    EXPECT_EQ(screen.phase().kind, Kind::failed);
    EXPECT_TRUE(screen.phase().message.contains("No such file or directory")) << screen.phase().message.toStdString();
    EXPECT_FALSE(screen.startedTheRunningInstall());
    test::spin(200);
    EXPECT_EQ(ends.size(), 1);
}

TEST_F(AdapterInstallerTest, CancelRightAfterTheStartStillEndsTheInstall) {
    installStep("echo \"$$\" > \"$HOME/npm-pid\"\nsleep 300\n");
    install();
    installer.cancel();
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::idle));
    // It ends long before the sleep would, and stays idle.
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 10000));
    EXPECT_EQ(installer.phase(), AdapterInstaller::Phase::of(Kind::idle));
    EXPECT_EQ(installer.log(), QStringList{kCommandLine});
    const qint64 npm = test::readLines(home + "/npm-pid").value(0).toLongLong();
    if (npm > 0) {
        EXPECT_TRUE(test::waitUntil([&] { return test::processGone(npm); }, 5000));
    }
}

TEST(AdapterInstallerLines, SplitsChunksAtLineFeedsOnly) {
    const std::pair<QString, QStringList> cases[] = {
        {"one\n\n", {"one"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {}},
        {"", {}},
        {"a\r\nb\n", {"a\r\nb"}},
        {"50%\r75%\rdone\n", {"50%\r75%\rdone"}},
        {"\nx\n\ny", {"x", "y"}},
    };
    for (const auto& [chunk, lines] : cases)
        EXPECT_EQ(AdapterInstaller::outputLines(chunk), lines) << chunk.toStdString();
}

} // namespace
