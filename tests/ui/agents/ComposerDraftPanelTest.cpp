// The run panel's composer with the card's kept draft, driven with keys over
// a session with the scripted fake adapter.
#include "RunPanelTestSupport.h"

#include "agents/SessionFixture.h"
#include "ui/agents/ComposerDrafts.h"
#include "ui/components/CloseButton.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

class ComposerDraftPanel : public test::SessionFixture {
protected:
    void TearDown() override {
        host.reset();
        SessionFixture::TearDown();
    }

    // The card's panel, opened as the inspector opens it.
    void open() {
        host = std::make_unique<test::PanelHost>(card(), registry, QStringList{workspace}, std::nullopt);
        host->panel->keepDraftIn(drafts);
        host->show();
    }
    ComposerField* field() const { return host->panel->composer()->field(); }
    bool reaches(PhaseKind kind) const {
        return test::waitUntil([&] {
            ACPSessionController* controller = host->panel->model().controller();
            return controller && controller->phase().kind == kind;
        });
    }
    QJsonObject onDisk() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    AgentSessionRegistry registry;
    QString workspace = test::scratchDir("workspace");
    QString path = test::sandboxRoot() + "/composer-drafts.json";
    ComposerDrafts drafts{path};
    std::unique_ptr<test::PanelHost> host;
};

// Closed with its close button and opened again, the card's panel shows what
// was typed, which is on disk meanwhile; sent, the words are gone from both.
TEST_F(ComposerDraftPanel, UnsentWordsOutliveThePanelUntilSent) {
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "readeof"});
    open();
    ASSERT_TRUE(reaches(PhaseKind::ready));
    test::spin(50);
    QTest::keyClicks(field(), "Also cover");
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field(), "the Windows notes");
    QTest::mouseClick(host->panel->header()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(host->closed);
    host.reset();
    EXPECT_TRUE(
        test::waitUntil([&] { return onDisk().value("C1") == "Also cover\nthe Windows notes"; }, 2000));

    open();
    EXPECT_EQ(field()->toPlainText(), "Also cover\nthe Windows notes");
    EXPECT_EQ(field()->textCursor().position(), field()->toPlainText().size()) << "typing goes on at the end";
    ASSERT_TRUE(reaches(PhaseKind::ready));
    test::spin(50);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(host->panel->model().controller()->phase().kind, PhaseKind::running);
    EXPECT_EQ(drafts.draft("C1"), "");
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(path); }, 2000));
    host.reset();
    open();
    EXPECT_TRUE(field()->toPlainText().isEmpty());
}

// A kept draft of several lines opens showing each of them from its first
// letter: not scrolled by the narrow, one-line field it was first put into.
TEST_F(ComposerDraftPanel, AKeptDraftOfSeveralLinesOpensShowingAllOfIt) {
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "readeof"});
    drafts.setDraft("C1", "cover the Linux notes too\nWindows notes also");
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window.get()));
    ASSERT_TRUE(reaches(PhaseKind::ready));
    test::spin(100);
    EXPECT_EQ(field()->visibleLines(), 2);
    EXPECT_EQ(field()->verticalScrollBar()->value(), 0) << "the first line is scrolled out of sight";
    EXPECT_EQ(field()->horizontalScrollBar()->value(), 0) << "each line's first letters are cut";
    const QTextCursor firstLine(field()->document()->firstBlock());
    EXPECT_GE(field()->cursorRect(firstLine).top(), 0);
    EXPECT_GE(field()->cursorRect(firstLine).left(), 0);
}

// A message sent while a stopped turn has not ended waits: it stays in the
// field and its draft, and is not drawn as sent, until it goes; it may go
// after the panel has closed, and then leaves the draft too.
TEST_F(ComposerDraftPanel, AMessageHeldForAStoppedTurnStaysInTheDraftUntilItGoes) {
    script(handshake() +
           QStringList{"read", "read",
                       update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Reading."}})"),
                       "read", "sleep 1500", reply(4, R"({"stopReason":"cancelled"})"), "read", "sleep 30000"});
    open();
    ACPSessionController* session = host->panel->model().controller();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !session->transcript().isEmpty() && session->transcript().last().text == "Reading."; }));
    host->panel->composer()->actionButton()->click();
    ASSERT_TRUE(session->turnEnding());
    QTest::keyClicks(field(), "Now the tests");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(session->phase().kind, PhaseKind::running);
    EXPECT_EQ(field()->toPlainText(), "Now the tests") << "the unsent words left the field";
    EXPECT_EQ(drafts.draft("C1"), "Now the tests");
    for (const auto& item : session->transcript())
        EXPECT_NE(item.text, "Now the tests") << "drawn as sent before it was";

    QTest::mouseClick(host->panel->header()->closeButton(), Qt::LeftButton);
    host.reset();
    ASSERT_TRUE(test::waitUntil([&] { return session->transcript().last().text == "Now the tests"; }, 10000));
    int prompts = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        prompts = 0;
        for (const QJsonObject& message : received())
            prompts += message.value("method").toString() == "session/prompt";
        return prompts == 2;
    }));
    EXPECT_EQ(drafts.draft("C1"), "") << "the sent message stayed in the closed panel's draft";
    open();
    EXPECT_TRUE(field()->toPlainText().isEmpty());
}

} // namespace
