// The Quit menu command of the composition root stops a running agent, and
// its adapter process is gone afterwards.
#include "../../agents/AgentTestUtil.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include "agents/ACPClient.h"
#include "agents/ACPSessionController.h"
#include "agents/AgentSessionRegistry.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

QAction* menuAction(QMenuBar* bar, const QString& text) {
    for (QAction* menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* action : menu->menu()->actions()) {
            if (QString(action->text()).remove(u'&') == text)
                return action;
        }
    }
    return nullptr;
}

TEST(AppQuit, QuitFromTheMenuStopsTheAgentAndLeavesNoAdapter) {
    // The scripted adapter where the session controller looks for it.
    const QString bin = QDir::homePath() + "/.local/bin";
    QDir().mkpath(bin);
    qputenv("PATH", "/usr/bin:/bin");
    writeScript(bin + "/claude", "exit 0\n");
    QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp");
    const QString record = sandboxRoot() + "/quit-adapter-record.txt";
    qputenv("VANTLE_FAKE_ADAPTER_RECORD", record.toUtf8());
    const QString script = writeFile(sandboxRoot() + "/quit-adapter-script.txt", "ignoreterm\npid\nreadeof\n");
    qputenv("VANTLE_FAKE_ADAPTER_SCRIPT", script.toUtf8());

    VantleApp::Options options;
    options.mcpPort = test::freeLoopbackPort();
    options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
    VantleApp app(options);
    app.openMainWindow();
    ASSERT_TRUE(app.mainWindow());

    Card card;
    card.id = "C1";
    card.title = "Write the docs";
    AgentSessionRegistry::shared().controller("C1")->start(card, scratchDir("quit-workspace"), std::nullopt);
    qint64 pid = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& line : readLines(record)) {
            if (line.startsWith("pid "))
                pid = line.mid(4).toLongLong();
        }
        return pid > 0;
    }));
    ASSERT_TRUE(AgentSessionRegistry::shared().isRunning("C1"));
    ASSERT_FALSE(processReaped(pid));

    QAction* quit = menuAction(app.mainWindow()->menuBar(), "Quit vantle");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    quit->trigger();

    EXPECT_FALSE(AgentSessionRegistry::shared().isRunning("C1"));
    // The adapter ignores SIGTERM: it is killed after its grace period.
    EXPECT_TRUE(AgentSessionRegistry::waitForStoppedAdapters(ACPClient::kStopGraceMs + 5000));
    EXPECT_TRUE(processReaped(pid));
}

} // namespace
