/*
 * Runs ACPClient against real agent processes over the Agent Client Protocol and checks the events
 * and replies that come back. A test launches a client, then calls initialize, newSession and
 * prompt in that order, since a prompt needs the id that the session reply carries. While a helper
 * waits for its reply, the client's events land in a shared list and then go to an optional hook,
 * through which a test answers a permission or cancels in the middle of a turn. The example agent
 * has a fixed script, so its events are compared exactly; the Claude adapter is only expected to
 * refuse with a usable error.
 */
#include "agents/ACPClient.h"

#include "InteropPeers.h"
#include "agents/AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <iostream>
#include <memory>

using namespace vantle;

namespace {

// Drives a real adapter from the GUI thread.
class ACPInteropTest : public ::testing::Test {
protected:
    std::unique_ptr<ACPClient> launch(const QString& executable) {
        // The event is stored before the hook runs, so a hook that answers or cancels finds it
        // already in the list. The callback captures the fixture, which must therefore outlive the
        // client; the tests keep the client in a local variable of the test body.
        auto client = std::make_unique<ACPClient>(executable, [this](const ACPEvent& event) {
            events.push_back(event);
            if (onEvent)
                onEvent(event);
        });
        client->start();
        return client;
    }

    // Like the session controller, the completion hops to this thread, so
    // it lands after every event the adapter sent before its reply.
    template <typename T>
    std::optional<ACPOutcome<T>> await(const std::function<void(std::function<void(const ACPOutcome<T>&)>)>& send,
                                       int timeoutMs) {
        // The slot is shared with the callback rather than living on this stack frame: after a
        // timeout this function has returned, and a late reply must still have somewhere valid to
        // write.
        auto slot = std::make_shared<std::optional<ACPOutcome<T>>>();
        send([slot](const ACPOutcome<T>& outcome) {
            QMetaObject::invokeMethod(qApp, [slot, outcome] { *slot = outcome; }, Qt::QueuedConnection);
        });
        // The wait's own result is not needed: on a timeout the slot is still empty, and callers
        // see that as an outcome without a value, distinct from an outcome that holds an error.
        test::waitUntil([&] { return slot->has_value(); }, timeoutMs);
        return *slot;
    }

    std::optional<ACPOutcome<QJsonObject>> initialize(ACPClient& client) {
        return await<QJsonObject>([&](auto done) { client.initialize(done); }, 30000);
    }
    std::optional<ACPOutcome<ACPClient::NewSession>> newSession(ACPClient& client, const QJsonArray& servers,
                                                                int timeoutMs = 30000) {
        return await<ACPClient::NewSession>(
            [&](auto done) { client.newSession(test::sandboxRoot(), servers, done); }, timeoutMs);
    }
    std::optional<ACPOutcome<QString>> prompt(ACPClient& client, const QString& sessionId, const QString& text,
                                              int timeoutMs = 30000) {
        // The reply to a prompt comes when the turn ends, so this returns only after the turn's
        // events were handled or the timeout ran out. Its value is the stop reason, such as
        // "end_turn".
        return await<QString>([&](auto done) { client.prompt(sessionId, text, done); }, timeoutMs);
    }

    std::vector<ACPEvent> events;
    std::function<void(const ACPEvent&)> onEvent;
};

// The SDK's example agent, launched the way an npm bin link would be.
QString exampleAgent() {
    // An empty result means the npm package is not installed; the tests turn it into a failure
    // with an install hint instead of launching a script that cannot work.
    const QString script = test::acpPeer("node_modules/@agentclientprotocol/sdk/dist/examples/agent.js");
    if (!QFileInfo::exists(script))
        return {};
    return test::writeScript(test::sandboxRoot() + "/bin/example-agent", "exec node '" + script.toUtf8() + "'\n");
}

QJsonArray localServer() {
    return QJsonArray{ACPClient::httpMCPServer("vantle-local", "http://localhost:19840/mcp", QString("interop-token"))};
}

// Reduces each event to the position of its alternative in the payload variant, so a whole turn
// can be compared as one list of numbers.
std::vector<int> kinds(const std::vector<ACPEvent>& events) {
    std::vector<int> result;
    for (const ACPEvent& event : events)
        result.push_back(static_cast<int>(event.payload.index()));
    return result;
}

// These must match the order of the alternatives in ACPEvent's payload. Inserting or moving an
// alternative there shifts the numbers and makes the sequence checks below compare the wrong
// kinds.
constexpr int kText = 0, kToolCall = 2, kToolCallUpdate = 3, kPermission = 4;

TEST_F(ACPInteropTest, ExampleAgentStreamsATurnAndAsksPermission) {
    const QString agent = exampleAgent();
    ASSERT_FALSE(agent.isEmpty()) << test::missingPeerHint("@agentclientprotocol/sdk");
    auto client = launch(agent);
    ACPClient* raw = client.get();
    // The agent holds its turn open until the permission is answered, so the answer has to come
    // from inside the event hook: the test body is blocked in prompt at that moment. "allow" is
    // the id of one of the options checked below.
    onEvent = [raw](const ACPEvent& event) {
        if (const auto* permission = event.as<ACPEvent::PermissionRequest>())
            raw->respondToPermission(permission->request.requestId, "allow");
    };

    const auto init = initialize(*client);
    ASSERT_TRUE(init && init->isSuccess());
    EXPECT_EQ(init->value().value("protocolVersion").toInt(), 1);

    const auto session = newSession(*client, localServer());
    ASSERT_TRUE(session && session->isSuccess()) << (session ? session->error().description().toStdString() : "");
    EXPECT_FALSE(session->value().sessionId.isEmpty());

    const auto turn = prompt(*client, session->value().sessionId, "Tidy up the configuration.");
    ASSERT_TRUE(turn.has_value()) << "the turn did not end";
    ASSERT_TRUE(turn->isSuccess()) << turn->error().description().toStdString();
    EXPECT_EQ(turn->value(), "end_turn");

    // An assertion rather than an expectation, because the checks below index into the list and
    // dereference the typed payloads. The order is text, first tool call and its completion, text,
    // second tool call, the permission it needs, its completion, closing text.
    ASSERT_EQ(kinds(events), (std::vector<int>{kText, kToolCall, kToolCallUpdate, kText, kToolCall, kPermission,
                                               kToolCallUpdate, kText}));
    EXPECT_EQ(*events[1].as<ACPEvent::ToolCall>(),
              (ACPEvent::ToolCall{"call_1", "Reading project files", "pending", "/project/README.md"}));
    // The update carries only the id and the new status. The two empty fields show that what the
    // agent left out stays unset instead of being filled from the earlier tool call.
    EXPECT_EQ(*events[2].as<ACPEvent::ToolCallUpdate>(), (ACPEvent::ToolCallUpdate{"call_1", "completed", {}, {}}));
    const ACPPermissionRequest& request = events[5].as<ACPEvent::PermissionRequest>()->request;
    EXPECT_EQ(request.title, "Modifying critical configuration file");
    EXPECT_EQ(request.toolName, request.title);
    EXPECT_EQ(request.preview, QString(R"({"database": {"host": "new-host"}})"));
    EXPECT_EQ(request.options, (QList<ACPPermissionRequest::Option>{{"allow", "Allow this change", "allow_once"},
                                                                     {"reject", "Skip this change", "reject_once"}}));
    // The second call completes only after the permission at index 5 was answered with "allow", so
    // this also shows that the answer reached the agent.
    EXPECT_EQ(*events[6].as<ACPEvent::ToolCallUpdate>(), (ACPEvent::ToolCallUpdate{"call_2", "completed", {}, {}}));
    EXPECT_TRUE(events[7].as<ACPEvent::AgentText>()->text.startsWith(" Perfect!"));
}

TEST_F(ACPInteropTest, ExampleAgentEndsACancelledTurnAsCancelled) {
    const QString agent = exampleAgent();
    ASSERT_FALSE(agent.isEmpty()) << test::missingPeerHint("@agentclientprotocol/sdk");
    auto client = launch(agent);
    ASSERT_TRUE(initialize(*client));
    const auto session = newSession(*client, localServer());
    ASSERT_TRUE(session && session->isSuccess());
    const QString sessionId = session->value().sessionId;

    // Cancel as soon as the agent starts talking.
    ACPClient* raw = client.get();
    onEvent = [raw, sessionId](const ACPEvent& event) {
        if (event.as<ACPEvent::AgentText>())
            raw->cancel(sessionId);
    };
    const auto turn = prompt(*client, sessionId, "Tidy up the configuration.");
    ASSERT_TRUE(turn && turn->isSuccess());
    EXPECT_EQ(turn->value(), "cancelled");
    // One text event and nothing else: the turn stopped before the first tool call, which in the
    // uncancelled run comes straight after that text.
    EXPECT_EQ(kinds(events), std::vector<int>{kText});

    // The run panel's interrupt: the open permission request is answered as
    // cancelled, then the turn is cancelled; the agent goes no further.
    events.clear();
    // Replaces the earlier hook, which would cancel at the first text and never let the turn get
    // as far as its permission request.
    onEvent = [raw, sessionId](const ACPEvent& event) {
        if (const auto* permission = event.as<ACPEvent::PermissionRequest>()) {
            raw->cancelPermission(permission->request.requestId);
            raw->cancel(sessionId);
        }
    };
    const auto interrupted = prompt(*client, sessionId, "Again.");
    ASSERT_TRUE(interrupted.has_value());
    ASSERT_TRUE(interrupted->isSuccess()) << interrupted->error().description().toStdString();
    // Both stop reasons are accepted because the agent receives two messages, the cancelled
    // permission and the cancel, and either can be what ends the turn.
    EXPECT_TRUE(interrupted->value() == "cancelled" || interrupted->value() == "end_turn")
        << interrupted->value().toStdString();
    // Keeps the event loop running for another 1.5 seconds, so that an event sent late would be
    // recorded. Checking at once could pass merely because it had not arrived yet.
    test::spin(1500);
    EXPECT_EQ(kinds(events).back(), kPermission) << "nothing follows a cancelled permission";
}

TEST_F(ACPInteropTest, ClaudeAdapterAnswersInitializeAndReportsItsSessionFailure) {
    const QString adapter = test::acpPeer("node_modules/.bin/claude-agent-acp");
    ASSERT_TRUE(QFileInfo(adapter).isExecutable()) << test::missingPeerHint(adapter);
    auto client = launch(adapter);

    const auto init = initialize(*client);
    ASSERT_TRUE(init && init->isSuccess()) << (init ? init->error().description().toStdString() : "no answer");
    EXPECT_EQ(init->value().value("protocolVersion").toInt(), 1);
    EXPECT_TRUE(init->value().value("agentCapabilities").isObject())
        << QJsonDocument(init->value()).toJson(QJsonDocument::Compact).toStdString();

    // Without an account (and, when run as root, without permission to skip
    // its prompts) the adapter refuses either the session or its first turn;
    // that refusal must arrive as an error with the adapter's own words.
    std::optional<ACPError> refusal;
    const auto session = newSession(*client, {}, 60000);
    ASSERT_TRUE(session.has_value()) << "session/new never answered";
    if (!session->isSuccess()) {
        refusal = session->error();
    } else {
        const auto turn = prompt(*client, session->value().sessionId, "Say hello.", 90000);
        ASSERT_TRUE(turn.has_value()) << "session/prompt never answered";
        ASSERT_FALSE(turn->isSuccess()) << "a turn without an account succeeded: " << turn->value().toStdString();
        refusal = turn->error();
    }
    EXPECT_EQ(refusal->kind(), ACPError::Kind::agentError);
    EXPECT_FALSE(refusal->description().trimmed().isEmpty());
    // These two are general phrases that say nothing about the cause. Ruling them out is how the
    // test tells the adapter's own explanation from a substitute.
    EXPECT_NE(refusal->description(), "Session ended.");
    EXPECT_NE(refusal->description(), "The Claude Code session ended unexpectedly.");
    std::cout << "adapter said: " << refusal->description().toStdString() << std::endl;
}

} // namespace
