// The built program on an X server of this test's own, with an agent on the
// protocol SDK from npm as its adapter: "Run with Claude" on a card, the
// agent answers with a burst of 2,000 chunks and streams on, and the person
// presses Stop right after the burst. The program's own stall watch
// (VANTLE_STARTUP_PROBE) reports no stall with 100 ms or more of the GUI
// thread's own work from the click on "Run with Claude" on, and the Stop
// reaches the agent at once. Run and pictured in each appearance.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"

#include "../../agents/AgentTestUtil.h"
#include "../../interop/acp/InteropPeers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace vantle;

namespace {

constexpr qint64 kStallLimitMs = 100;

class RunStream : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(700, 800, {"node"});
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
    }

    // The value the agent recorded after `key` ("burst 123" gives 123), or 0.
    qint64 recorded(const QString& key, int field = 1) const {
        for (const QString& line : test::readLines(record)) {
            if (line.startsWith(key + " "))
                return line.section(' ', field, field).toLongLong();
        }
        return 0;
    }

    QString record = QDir::homePath() + "/agent-record.txt";
};

// The program started in the light or the dark appearance: the burst it
// pictures is over before a switch could be made.
class RunStreamLook : public test::StartedInAppearance<RunStream> {};

} // namespace

TEST_P(RunStreamLook, ABurstNeverHoldsTheWindowAndStopReachesTheAgentAtOnce) {
    const QString sdk = test::acpPeer("node_modules/@agentclientprotocol/sdk/dist/acp.js");
    ASSERT_TRUE(QFileInfo::exists(sdk)) << test::missingPeerHint(sdk);
    const QString agent = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/tests/ui/agents/StreamingAgent.mjs";
    const QString bin = QDir::homePath() + "/.local/bin";
    test::writeScript(bin + "/claude", "exit 0\n");
    test::writeScript(bin + "/claude-agent-acp", "exec '" + QStandardPaths::findExecutable("node").toUtf8() +
                                                     "' '" + agent.toUtf8() + "'\n");
    env.insert("VANTLE_ACP_SDK", sdk);
    env.insert("VANTLE_AGENT_RECORD", record);
    env.insert("VANTLE_STARTUP_PROBE", "1");

    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    test::spin(2500);
    const QRect window = geometryOf(main);
    ASSERT_TRUE(makeAndOpenCard(window.topLeft(), "Write the set-up guide"));
    const QStringList before = programWindows();

    // A stall that began before the click (the inspector's opening) is not
    // the run's; the probe stamps each with the clock this process shares.
    QElapsedTimer clock;
    clock.start();
    const qint64 clicked = clock.msecsSinceReference();
    ASSERT_TRUE(click(window.topLeft() + QPoint(1298, 72)));
    const QString panel = waitForNewWindow(before);
    ASSERT_FALSE(panel.isEmpty()) << "the run button opened no run panel";
    ASSERT_TRUE(test::waitUntil([&] { return recorded("burst") > 0; }, 60000))
        << "the agent never streamed: " << app->readAll().toStdString();

    // Stop, the composer's last control, right after the burst.
    test::spin(100);
    const QRect area = geometryOf(panel);
    save(grab(clientArea(panel)), "agent-run-panel-burst");
    const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(xdo({"mousemove", "--window", panel, QString::number(area.width() - 48),
                     QString::number(area.height() - 32), "click", "1"}));
    ASSERT_TRUE(test::waitUntil([&] { return recorded("end") > 0; }, 30000))
        << "the turn never ended: " << test::readLines(record).join('\n').toStdString();
    const qint64 cancelled = recorded("cancel");
    ASSERT_GT(cancelled, 0) << "Stop never reached the agent";
    std::printf("the agent heard Stop %lld ms after the click, %lld ms after its burst\n",
                qlonglong(cancelled - pressed), qlonglong(cancelled - recorded("burst")));
    EXPECT_LT(cancelled - pressed, 1000) << "Stop waited for the stream";
    save(settledGrab(clientArea(panel)), "agent-run-panel-stopped");

    // The program's own stall watch, from the click on "Run with Claude" on.
    app->waitForReadyRead(200);
    const QString said = QString::fromUtf8(app->readAll());
    // A stall counts as the program's for the work it did on a core: what it
    // waited for a core, or for the X server or a child that waited for
    // one, is the busy machine's.
    static const QRegularExpression stall(QStringLiteral(
        R"(\[startup-probe\] stall-ms=(\d+) ended-at-ms=\d+ waiting-ms=\d+ running-ms=(\d+) monotonic-ms=(\d+))"));
    qint64 longest = 0;
    QString longestLine;
    for (auto match = stall.globalMatch(said); match.hasNext();) {
        const auto found = match.next();
        const bool afterClick = found.captured(3).toLongLong() - found.captured(1).toLongLong() >= clicked;
        if (afterClick && found.captured(2).toLongLong() > longest) {
            longest = found.captured(2).toLongLong();
            longestLine = found.captured(0);
        }
    }
    std::printf("the longest stall after the click on Run with Claude: %lld ms of the program's own work (%s)\n",
                qlonglong(longest), qPrintable(longestLine));
    EXPECT_LT(longest, kStallLimitMs) << said.toStdString();

    ASSERT_TRUE(keys(main, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q did nothing";
}

INSTANTIATE_TEST_SUITE_P(Appearances, RunStreamLook, ::testing::Values("dark", "light"),
                         [](const auto& info) { return std::string(info.param); });
