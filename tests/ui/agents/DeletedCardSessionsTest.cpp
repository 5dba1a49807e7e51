// A card that leaves the board takes its agent session with it: the agent
// deleting its own card over the local server while its reply streams ends
// the session as "End session" does (the adapter stopped, the panel left
// with an ended run) and the person is told.
#include "RunPanelTestSupport.h"
#include "SetupTestSupport.h"

#include "agents/SessionFixture.h"
#include "support/TaskProbe.h"
#include "ui/agents/DeletedCardSessions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;

class DeletedCardSessionsTest : public test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        test::setUpLook(ColorScheme::dark);
        store = test::storeWithServer();
        test::await(store->loadBoard());
        ASSERT_TRUE(store->mcpServer());
        ASSERT_TRUE(test::waitUntil([&] { return store->mcpServer()->actualPort() != 0; }));
        follower = std::make_unique<DeletedCardSessions>(*store, registry);
    }

    void TearDown() override {
        host.reset();
        follower.reset();
        registry.stopAll();
        store.reset();
        SessionFixture::TearDown();
    }

    // One tool call as an agent makes it; the JSON its text holds.
    QJsonObject callTool(const QString& name, const QJsonObject& arguments) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(store->mcpServer()->actualPort())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Accept", "application/json, text/event-stream");
        request.setRawHeader("Authorization", "Bearer token-1");
        const QJsonObject body{{"jsonrpc", "2.0"},
                               {"id", ++rpcId},
                               {"method", "tools/call"},
                               {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
        QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 10000));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        const QString text = answer.value("result").toObject().value("content").toArray().first().toObject().value(
            "text").toString();
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // A card made by the agent, once the board shows it.
    Card agentCard(const QString& title) {
        const QString id = callTool("create_task", {{"title", title}}).value("id").toString();
        EXPECT_FALSE(id.isEmpty());
        EXPECT_TRUE(test::waitUntil([&] { return store->findCard(id).has_value(); }));
        return store->findCard(id).value_or(BoardStore::CardLocation{}).card;
    }

    std::unique_ptr<BoardStore> store;
    AgentSessionRegistry registry;
    std::unique_ptr<DeletedCardSessions> follower;
    std::unique_ptr<test::PanelHost> host;
    QNetworkAccessManager network;
    int rpcId = 0;
};

} // namespace

TEST_F(DeletedCardSessionsTest, AnAgentDeletingItsOwnCardWhileItStreamsEndsTheSessionAndSaysSo) {
    QStringList commands = handshake() + QStringList{"read", "read", "pid"};
    for (int i = 0; i < 400; ++i)
        commands += QStringList{update(QString(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text",)"
                                               R"("text":"step %1 "}})")
                                           .arg(i)),
                                "sleep 25"};
    script(commands + QStringList{"sleep 30000"});
    const Card card = agentCard("Tidy the backlog");
    const Card other = agentCard("Keep me");
    ACPSessionController* otherSession = registry.controller(other.id);

    host = std::make_unique<test::PanelHost>(card, registry, QStringList{QDir::homePath()}, std::nullopt);
    host->show();
    QPointer<ACPSessionController> session = registry.existingController(card.id);
    ASSERT_TRUE(session);
    ASSERT_TRUE(test::waitUntil([&] {
        return !session->transcript().isEmpty() && session->transcript().last().text.contains("step 3");
    }, 20000));
    const qint64 adapter = recordedNumber("pid");
    ASSERT_GT(adapter, 0);
    ASSERT_FALSE(test::processEnded(adapter));

    const QJsonObject deleted = callTool("delete_task", {{"id", card.id}});
    EXPECT_TRUE(deleted.value("ok").toBool()) << QJsonDocument(deleted).toJson().data();

    // Gone from the registry, its adapter ended, the person told.
    ASSERT_TRUE(test::waitUntil([&] { return !registry.existingController(card.id); }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(adapter); }, 10000))
        << "the adapter of the deleted card runs on";
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, DeletedCardSessions::endedText("Tidy the backlog"));
    EXPECT_EQ(store->toast()->message,
              "\u201CTidy the backlog\u201D was deleted, so Claude Code\u2019s session on it was ended.");
    // The open panel shows a run that ended, and nothing it holds was freed
    // under it.
    test::spin(100);
    EXPECT_TRUE(session.isNull());
    EXPECT_EQ(host->panel->model().phase().kind, PhaseKind::ended);
    EXPECT_EQ(host->panel->header()->statusLabel()->fullText(), "Session ended");

    // Another card's session is left alone.
    EXPECT_EQ(registry.existingController(other.id), otherSession);
}

// A card deleted on the board itself goes the same way; a session that had
// already ended goes without a word, and what the board was saying (one
// toast shows at a time) stays in front of the news.
TEST_F(DeletedCardSessionsTest, ACardDeletedHereEndsItsSessionOnlyAnEndedOneGoesQuietly) {
    script(handshake() + QStringList{"read", "read", "pid", "sleep 30000"});
    const Card running = agentCard("Running card");
    const Card quiet = agentCard("Quiet card");
    ACPSessionController* session = registry.controller(running.id);
    session->start(running, QDir::homePath(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return session->phase().kind == PhaseKind::running; }, 20000));
    const qint64 adapter = recordedNumber("pid");
    registry.controller(quiet.id)->stop();

    store->deleteCard(quiet.id);
    EXPECT_FALSE(registry.existingController(quiet.id));
    EXPECT_FALSE(store->toast()) << store->toast()->message.toStdString();

    // The words typed for another card deleted just now could not be kept:
    // that stays told, and an error.
    DeletedCardNews other{"OTHER", "\u201COther card\u201D", true, {}, {{"What you typed", "disk full"}}, false};
    DeletedCardNews::tell(*store, other);
    store->deleteCard(running.id);
    EXPECT_FALSE(registry.existingController(running.id));
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->message, other.sentence() + " " + DeletedCardSessions::endedText("Running card"));
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);

    // News about the same card joins its sentence: it was deleted once.
    DeletedCardNews kept{running.id, "This card", true, {{"What you typed", "/home/me/Notes/Running card (unsaved).md"}},
                         {}, false};
    DeletedCardNews::tell(*store, kept);
    EXPECT_EQ(store->toast()->message,
              other.sentence() + " \u201CRunning card\u201D was deleted elsewhere, so what you typed was kept in "
                                 "Running card (unsaved).md and Claude Code\u2019s session on it was ended.");
    EXPECT_TRUE(test::waitUntil([&] { return test::processEnded(adapter); }, 10000));
}
