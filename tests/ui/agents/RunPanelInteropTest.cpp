#include "RunPanelTestSupport.h"

#include "agents/AgentTestUtil.h"
#include "interop/acp/InteropPeers.h"
#include "ui/agents/AgentTextView.h"
#include "ui/agents/PermissionBlock.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/ToolCallBlock.h"
#include "ui/agents/TranscriptRow.h"
#include "ui/components/StyledButton.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTest>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

// The panel with the protocol SDK's example agent found as
// "claude-agent-acp" in ~/.local/bin, beside a stand-in `claude`.
class RunPanelInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::setUpLook(ColorScheme::dark);
        const QString bin = QDir::homePath() + "/.local/bin";
        qputenv("PATH", "/usr/bin:/bin");
        test::writeScript(bin + "/claude", "exit 0\n");
        agent = test::acpPeer("node_modules/@agentclientprotocol/sdk/dist/examples/agent.js");
        test::writeScript(bin + "/claude-agent-acp", "exec node '" + agent.toUtf8() + "'\n");
    }

    void TearDown() override { host.reset(); }

    ACPSessionController* controller() const { return host->panel->model().controller(); }
    bool reaches(PhaseKind kind) const {
        return test::waitUntil([&] { return controller()->phase().kind == kind; }, 60000);
    }

    // The panel for a card, shown, with the agent starting on it.
    ACPRunPanel* open(const QString& cardId) {
        Card card;
        card.id = cardId;
        card.title = "Tidy up the configuration";
        host = std::make_unique<test::PanelHost>(card, registry, QStringList{workspace},
                                                 localMCPServerEntry(19840, "interop-token"));
        host->show();
        return host->panel;
    }

    QString agent;
    QString workspace = test::scratchDir("workspace");
    AgentSessionRegistry registry;
    std::unique_ptr<test::PanelHost> host;
};

TEST_F(RunPanelInteropTest, RunsTheExampleAgentFromThePanelAndAnswersItsPermissionRequest) {
    ASSERT_TRUE(QFileInfo::exists(agent)) << test::missingPeerHint(agent);
    ACPRunPanel* panel = open("C7");

    ASSERT_TRUE(reaches(PhaseKind::waitingForPermission)) << controller()->phase().message.toStdString();
    PermissionBlock* block = panel->permissionBlock();
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(block->titleLabel()->fullText(), "Modifying critical configuration file");
    ASSERT_EQ(block->optionButtons().size(), 2);
    StyledButton* allow = block->optionButtons()[0];
    EXPECT_EQ(allow->text(), "Allow this change");
    EXPECT_EQ(allow->buttonStyle().kind(), ButtonStyle::Kind::primary);
    EXPECT_EQ(block->optionButtons()[1]->text(), "Skip this change");
    EXPECT_EQ(block->optionButtons()[1]->buttonStyle().kind(), ButtonStyle::Kind::secondary);
    EXPECT_EQ(panel->header()->statusLabel()->fullText(), "Needs your approval");
    test::saveScreenshots(panel, "interop-waitingForPermission");

    allow->click();
    EXPECT_FALSE(block->isVisible());
    ASSERT_TRUE(reaches(PhaseKind::ready));

    // The agent's turn, row by row, as the panel shows it.
    RunTranscriptView* transcript = panel->transcript();
    TranscriptRow* read = transcript->row("tool-call_1");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->toolCall()->title(), "Reading project files");
    EXPECT_EQ(read->toolCall()->symbolName(), "checkmark.circle.fill");
    TranscriptRow* edit = transcript->row("tool-call_2");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toolCall()->symbolName(), "checkmark.circle.fill") << "allowed, so it completed";
    AgentTextView* last = transcript->rows().last()->agentText();
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return last->isDrawn(); }));
    EXPECT_TRUE(last->document()->toPlainText().contains("I've successfully updated the configuration"));
    EXPECT_EQ(transcript->rows().size(), controller()->transcript().size());
    QScrollBar* bar = transcript->verticalScrollBar();
    EXPECT_TRUE(test::waitUntil([&] { return bar->value() == bar->maximum(); }, 2000));
    EXPECT_TRUE(test::waitUntil([&] { return panel->window()->focusWidget() == panel->composer()->field(); }));
    test::saveScreenshots(panel, "interop-ready");

    // A follow-up from the composer, then Stop while the agent asks again.
    QTest::keyClicks(panel->composer()->field(), "And the tests?");
    QTest::keyClick(panel->composer()->field(), Qt::Key_Return);
    EXPECT_EQ(controller()->phase().kind, PhaseKind::running);
    ASSERT_TRUE(reaches(PhaseKind::waitingForPermission));
    panel->composer()->actionButton()->click();
    EXPECT_EQ(controller()->phase().kind, PhaseKind::ready);
    EXPECT_FALSE(block->isVisible());
    EXPECT_EQ(controller()->transcript().last().text,
              "Stopped. The session is still open \u2014 type to continue.");
    // The agent ends its cancelled turn; the session stays usable.
    test::spin(1500);
    EXPECT_EQ(controller()->phase().kind, PhaseKind::ready);
    EXPECT_NE(controller()->client(), nullptr);
}

// Stop, then a message 10 ms later: the agent ends the stopped turn only
// after the next one has begun (here with an error, as its stop races the
// new turn), and that late end belongs to the stopped turn alone.
TEST_F(RunPanelInteropTest, AMessageRightAfterStopKeepsTheNextTurnWorking) {
    ASSERT_TRUE(QFileInfo::exists(agent)) << test::missingPeerHint(agent);
    ACPRunPanel* panel = open("C8");
    // The agent has said its first words and now thinks for a second.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !controller()->transcript().isEmpty() &&
                   controller()->transcript().last().text.startsWith("I'll help you with that");
        },
        60000));
    ASSERT_EQ(controller()->phase().kind, PhaseKind::running);

    panel->composer()->actionButton()->click();
    ASSERT_EQ(controller()->phase().kind, PhaseKind::ready);
    QTest::qWait(10);
    QList<PhaseKind> phases;
    QObject::connect(controller(), &ACPSessionController::phaseChanged, panel,
                     [&] { phases.append(controller()->phase().kind); });
    QTest::keyClicks(panel->composer()->field(), "And the tests?");
    QTest::keyClick(panel->composer()->field(), Qt::Key_Return);
    ASSERT_EQ(controller()->phase().kind, PhaseKind::running);

    // The new turn runs on to its permission request, its header working
    // all the while.
    ASSERT_TRUE(test::waitUntil([&] { return controller()->phase().kind != PhaseKind::running; }, 60000));
    EXPECT_EQ(controller()->phase().kind, PhaseKind::waitingForPermission) << controller()->phase().message.toStdString();
    EXPECT_EQ(phases, (QList<PhaseKind>{PhaseKind::running, PhaseKind::waitingForPermission}));
}

} // namespace
