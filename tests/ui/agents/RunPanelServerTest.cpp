// The run panel while the board's local server cannot start: the line that
// says why, a run given no server entry and promised no board actions, and
// the line gone and the server given to the next run once it starts.
#include "PanelSessionFixture.h"
#include "RunPanelTestSupport.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/MCPServerKeeper.h"
#include "ui/agents/ServerProblemLine.h"
#include "ui/components/StyledButton.h"
#include "vault/FolderManager.h"

#include <QJsonArray>
#include <QTcpServer>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

// The keeper's factory builds its tool handler from this fixture's database and folders, so the
// fixture holds them as members, which outlive the keeper declared in the test body.
class RunPanelServerTest : public test::PanelSessionFixture {
protected:
    // Every session/new the adapter read in this test, in order.
    QList<QJsonObject> sessionsOpened() const {
        // The adapter's record may already hold messages when a test begins, so the first
        // m_readBefore of them are skipped. The test sets that count before it opens the panel.
        QList<QJsonObject> opened;
        for (const QJsonObject& message : received().mid(m_readBefore)) {
            if (message.value("method").toString() == "session/new")
                opened << message.value("params").toObject();
        }
        return opened;
    }
    bool reaches(PhaseKind kind) const {
        // The controller is fetched again at each poll and checked for null before its phase is
        // read, since the model may have none yet.
        return test::waitUntil([&] {
            ACPSessionController* controller = host->panel->model().controller();
            return controller && controller->phase().kind == kind;
        }, 30000);
    }
    QStringList transcriptTexts() const {
        QStringList texts;
        for (const auto& item : host->panel->model().controller()->transcript())
            texts << item.text;
        return texts;
    }

    // What the adapter had read before the test.
    qsizetype m_readBefore = 0;
    DatabaseManager db{true};
    Defaults defaults{AppPaths::configDir() + "/panel-server-defaults.json"};
    // Built from defaults, which therefore has to be declared above it: members are initialised in
    // the order of their declaration.
    FolderManager folders{defaults};
};

TEST_F(RunPanelServerTest, AServerThatCannotStartIsToldAndGivenToTheNextRunOnceItRuns) {
    m_readBefore = received().size();
    auto taken = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port. The socket goes on listening, so a server that asks
    // for the same port cannot bind it.
    ASSERT_TRUE(taken->listen(QHostAddress::Any, 0));
    const quint16 port = taken->serverPort();
    // Each call makes a new server for the same port, so a later try can succeed where the first
    // one failed.
    MCPServerKeeper keeper([this, port] {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port,
                                                QStringLiteral("tok"));
    });
    keeper.start();
    ASSERT_EQ(keeper.server(), nullptr);

    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "readeof"});
    host = std::make_unique<test::PanelHost>(card(), registry, QStringList{test::scratchDir("workspace")},
                                             std::nullopt);
    // The panel has to follow the keeper before it is shown, because showing it starts the run
    // that reads whether there is a server.
    host->panel->followServer(keeper);
    host->show();
    ServerProblemLine* line = host->panel->serverProblemLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->messageLabel()->fullText(),
              QStringLiteral("The board's local server could not start: port %1 is in use").arg(port));
    EXPECT_EQ(line->retryButton()->text(), "Retry");
    ASSERT_TRUE(reaches(PhaseKind::ready));
    ASSERT_EQ(sessionsOpened().size(), 1);
    EXPECT_EQ(sessionsOpened()[0].value("mcpServers").toArray(), QJsonArray{});
    for (const QString& text : transcriptTexts())
        EXPECT_FALSE(text.startsWith("Board actions run without asking")) << text.toStdString();

    // Freed, then "Retry": the line goes, and the next run has the server.
    taken.reset();
    // The port is free by now, which the click depends on: the server and the hidden line are
    // checked straight after it, with no waiting.
    QTest::mouseClick(line->retryButton(), Qt::LeftButton);
    ASSERT_NE(keeper.server(), nullptr);
    EXPECT_FALSE(line->isVisible());
    // Written before the restart, which launches the adapter anew.
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "readeof"});
    host->panel->model().restartSession();
    ASSERT_TRUE(test::waitUntil([&] { return sessionsOpened().size() == 2; }, 30000));
    ASSERT_TRUE(reaches(PhaseKind::ready));
    // The list counts from the start of the test, so the first run's request is at index 0 and the
    // restarted run's at index 1.
    EXPECT_EQ(sessionsOpened()[1].value("mcpServers").toArray(),
              QJsonArray{localMCPServerEntry(port, QStringLiteral("tok"))});
    EXPECT_TRUE(transcriptTexts().filter("Board actions run without asking").size() == 1);
}

} // namespace
