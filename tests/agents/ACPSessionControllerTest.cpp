/*
 * Runs ACPSessionController through whole sessions against a scripted adapter and checks its
 * phase, its transcript and the messages the adapter received. A script first answers the
 * handshake, then reads the mode change and the prompt, and then plays the agent's part; the
 * controller is started afterwards and the test waits for a phase, a transcript state or a
 * recorded line. Request ids follow from that order: 1 and 2 for the handshake, 3 for the mode, 4
 * for the first prompt and 5 for the next. Tests that run several adapters remove the record file
 * in between, so that process ids are not mixed up.
 */
#include "agents/ACPSessionController.h"
#include "agents/TaskPrompt.h"

#include "SessionFixture.h"
#include "platform/Defaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

using namespace vantle;

namespace {

using Phase = ACPSessionController::Phase;
using PhaseKind = Phase::Kind;
using Item = ACPSessionController::TranscriptItem;
using ItemKind = Item::Kind;
using Case = ItemKind::Case;

// The first item of a run's transcript. It names the Accept Edits mode, so it matches runs that
// start in that mode.
const QString kBoardNote =
    "Board actions run without asking. Anything else follows the Accept Edits setting.";

// Adds a workspace folder and two shorthands to the shared session fixture, which supplies the
// scripts, the card, the record file and the installed programs.
class ACPSessionControllerTest : public test::SessionFixture {
protected:
    // Port and token are fixed, so the expected session/new message can be built from the same
    // call.
    void start(ACPSessionController& controller) {
        controller.start(card(), workspace, localMCPServerEntry(19840, "tok"));
    }

    // Waits for a phase that lasts. One that is left again between two checks could be missed, so
    // the scripts hold the run in the awaited phase, often with a closing sleep.
    bool reaches(const ACPSessionController& controller, PhaseKind kind, int timeoutMs = 30000) {
        return test::waitUntil([&] { return controller.phase().kind == kind; }, timeoutMs);
    }

    // GoogleTest builds a new fixture for each test, so this initializer gives each test its own
    // folder.
    QString workspace = test::scratchDir("workspace");
};

QString method(const QJsonObject& message) {
    return message.value("method").toString();
}
QJsonObject params(const QJsonObject& message) {
    return message.value("params").toObject();
}
// The outcome sits two levels down in a permission answer. A missing level yields an empty object,
// so a message of another kind fails the comparison without crashing.
QJsonObject answer(const QJsonObject& message) {
    return message.value("result").toObject().value("outcome").toObject();
}
// The text is put in unescaped; keep quotes and backslashes out of it.
QString chunk(const QString& text) {
    return test::SessionFixture::update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" +
                                        text + "\"}}");
}

TEST_F(ACPSessionControllerTest, RunsACardQueuingPermissionsAndAnsweringBoardToolsItself) {
    // After the handshake the adapter reads at each point where the controller owes it a message.
    // A missing answer would leave it waiting there and the test would time out, so the script
    // also checks that the answers are really sent.
    script(
        test::SessionFixture::handshake() +
        QStringList{
            "read", // session/set_mode to the preferred mode
            "read", // session/prompt
            update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hel"}})"),
            update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"lo"}})"),
            update(R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"hmm"}})"),
            update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"!"}})"),
            update(
                R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"Create task","status":"pending",)"
                R"("rawInput":{"title":"Docs"}})"),
            update(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"Again","status":"pending"})"),
            update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","status":"completed"})"),
            update(R"({"sessionUpdate":"tool_call_update","toolCallId":"nope","status":"failed"})"),
            permission(50, R"({"toolCallId":"c1","name":"mcp__vantle-local__create_task","title":"Create"})"),
            "read", // the automatic answer
            // An adapter that names the tool only in its title.
            permission(53, R"({"toolCallId":"c5","title":"mcp__vantle-local__list_tasks"})"),
            "read", // answered by its title
            permission(51, R"({"toolCallId":"c3","name":"mcp__vantle-local__delete_task","title":"Delete"})"),
            permission(52,
                       R"({"toolCallId":"c4","name":"Bash","title":"echo mcp__vantle-local__create_task"})"),
            permission(52, R"({"toolCallId":"c4","name":"Bash","title":"echo twice"})"),
            "read", // the answer to 51
            "read", // the answer to 52
            update(R"({"sessionUpdate":"current_mode_update","currentModeId":"plan"})"),
            reply(4, R"({"stopReason":"end_turn"})"),
            "read", // the follow-up prompt
            reply(5, R"({"stopReason":"refusal"})"),
            "read", // session/set_mode chosen by the user
            "exit 0",
        });
    ACPSessionController controller;
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::idle));
    EXPECT_EQ(controller.currentModeId(), "acceptEdits");
    start(controller);
    // start() only begins the launch; the handshake is still to come when it returns.
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::launching));

    // Of the five permission requests, 50 and 53 are answered by the controller, as they concern
    // board tools, one known by name and one only by title. Deleting a task is left to the user.
    // The Bash call merely mentions a board tool in its title, and its given name decides. It
    // comes twice under id 52, which makes three entries.
    ASSERT_TRUE(test::waitUntil([&] { return controller.pendingPermissions().size() == 3; }));
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::waitingForPermission));
    EXPECT_EQ(controller.availableModes(), (QList<ACPSessionMode>{{"default", "Always Ask", ""},
                                                                  {"acceptEdits", "Accept Edits", ""},
                                                                  {"plan", "Plan Mode", "Plan first"}}));
    EXPECT_EQ(controller.sessionId(), "s1");
    // "Hel" and "lo" join into one item, and the thought keeps "!" apart from them. Tool calls are
    // named after their own id and use up no number, so the next plain item will be item-5. With
    // c1 announced twice, the completion goes to the newer entry, and the update for the unknown
    // "nope" changes nothing.
    const QList<Item> opening{
        {"item-1", ItemKind::of(Case::info), kBoardNote, std::nullopt},
        {"item-2", ItemKind::of(Case::agentText), "Hello", std::nullopt},
        {"item-3", ItemKind::of(Case::thought), "hmm", std::nullopt},
        {"item-4", ItemKind::of(Case::agentText), "!", std::nullopt},
        {"tool-c1", ItemKind::toolCall("pending"), "Create task", QString("Docs")},
        {"tool-c1", ItemKind::toolCall("completed"), "Again", std::nullopt},
    };
    EXPECT_EQ(controller.transcript(), opening);
    EXPECT_EQ(controller.firstPendingPermission()->requestId, 51);
    EXPECT_EQ(controller.pendingPermissions()[1].requestId, 52);
    EXPECT_EQ(controller.pendingPermissions()[2].title, "echo twice");

    // Removes request 51 only; the phase stays as it is while others are waiting.
    controller.respond(*controller.firstPendingPermission(), "reject");
    EXPECT_EQ(controller.pendingPermissions().size(), 2);
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::waitingForPermission));
    // One answer settles both entries with id 52, so the queue goes from two to none and the run
    // continues.
    controller.respond(*controller.firstPendingPermission(), "once");
    EXPECT_TRUE(controller.pendingPermissions().isEmpty());
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::running));

    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    // The agent switched the mode itself during the turn, and the controller took it over.
    EXPECT_EQ(controller.currentModeId(), "plan");
    EXPECT_EQ(controller.currentModeName(), "Plan Mode");

    // White space alone is no message: the phase stays ready and nothing is sent.
    controller.sendMessage(" \n\t");
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ready));
    controller.sendMessage("  Next step\n");
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::running));
    // Ignored because a turn is running: it shows up neither in the transcript nor among the
    // received messages below.
    controller.sendMessage("dropped while running");
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    // Only what came after the opening items. The message was trimmed, and the stop reason
    // "refusal" became a line for the user.
    EXPECT_EQ(controller.transcript().mid(opening.size()),
              (QList<Item>{
                  {"item-5", ItemKind::of(Case::userText), "Next step", std::nullopt},
                  {"item-6", ItemKind::of(Case::info), "The agent declined that request.", std::nullopt}}));

    controller.setMode("default");
    EXPECT_EQ(controller.currentModeName(), "Always Ask");
    // A mode chosen by the user is also stored, so later controllers start with it. The name
    // changes at once, without waiting for the agent.
    EXPECT_EQ(Defaults::standard().string(ACPSessionController::permissionModeKey), "default");
    ASSERT_TRUE(reaches(controller, PhaseKind::ended));
    // Once the adapter has exited, neither its client nor its session id may be used any more.
    EXPECT_EQ(controller.client(), nullptr);
    EXPECT_EQ(controller.sessionId(), std::nullopt);

    const QList<QJsonObject> got = received();
    // Two for the handshake, the mode, the prompt, four permission answers, the second prompt and
    // the chosen mode make ten.
    ASSERT_EQ(got.size(), 10);
    EXPECT_EQ(method(got[0]), "initialize");
    EXPECT_EQ(method(got[1]), "session/new");
    EXPECT_EQ(params(got[1]), (QJsonObject{{"cwd", workspace},
                                           {"mcpServers", QJsonArray{localMCPServerEntry(19840, "tok")}}}));
    EXPECT_EQ(params(got[1]).value("mcpServers")[0]["url"], "http://localhost:19840/mcp");
    // The preferred mode goes out before the prompt, so the first turn already runs under it.
    EXPECT_EQ(params(got[2]), (QJsonObject{{"sessionId", "s1"}, {"modeId", "acceptEdits"}}));
    EXPECT_EQ(method(got[3]), "session/prompt");
    EXPECT_EQ(params(got[3]).value("prompt")[0]["text"].toString(), buildTaskPrompt(card()));
    EXPECT_EQ(got[4].value("id").toInt(), 50);
    // The automatic answer picks the lasting choice, not the one for a single call.
    EXPECT_EQ(answer(got[4]), (QJsonObject{{"outcome", "selected"}, {"optionId", "always"}}));
    EXPECT_EQ(got[5].value("id").toInt(), 53);
    EXPECT_EQ(answer(got[5]), (QJsonObject{{"outcome", "selected"}, {"optionId", "always"}}));
    // The user's answers follow in the order in which they were given, each under the id of its
    // own request.
    EXPECT_EQ(got[6].value("id").toInt(), 51);
    EXPECT_EQ(answer(got[6]), (QJsonObject{{"outcome", "selected"}, {"optionId", "reject"}}));
    EXPECT_EQ(got[7].value("id").toInt(), 52);
    EXPECT_EQ(answer(got[7]), (QJsonObject{{"outcome", "selected"}, {"optionId", "once"}}));
    EXPECT_EQ(params(got[8]).value("prompt")[0]["text"], "Next step");
    EXPECT_EQ(params(got[9]), (QJsonObject{{"sessionId", "s1"}, {"modeId", "default"}}));
}

// The adapter's end, after the session opened: once it is ready (no request
// outstanding), in the middle of the first turn (its request fails first),
// or after Stop while the stopped turn has not answered. A crash shows the
// status and the adapter's last line in each case.
TEST_F(ACPSessionControllerTest, EndsOnTheAdaptersExitAndSpotsSignInProblems) {
    // Each phrase alone must mark a sign-in problem. The rows below write them in upper case, so
    // the search may not depend on case.
    const QString phrases[] = {
        "Failed to authenticate. API Error: 401",
        "OAuth session expired",
        "Session expired and could not be refreshed",
        "Not logged in",
        "Please run /login",
        "Invalid API key",
        "{\"type\":\"authentication_error\"}",
        "401 Unauthorized",
    };
    // The stage decides which requests are open when the adapter ends: none, the running prompt,
    // or a prompt that was stopped but has not answered.
    enum class Stage { ready, midTurn, afterStop };
    struct Case {
        Stage stage;
        QString stderrText;
        QString end; // "exit N" or "raise N"
        Phase expected;
    };
    // The last line with text is "Error: write EPIPE", followed by spaces and blank lines. The
    // message must show that line trimmed, not the stack line before it or the blank end.
    const QString crashed = "\\n  at Socket.emit (node:events:519:28)\\nError: write EPIPE  \\n\\n";
    // Exit 0 is a normal end even in the middle of a turn, but a sign-in phrase on standard error
    // wins over it. The sign-in message takes the first line with text ("Error"), whereas a crash
    // shows its last telling line.
    QList<Case> cases{
        {Stage::ready, "", "exit 0", Phase::of(PhaseKind::ended)},
        {Stage::ready, "", "exit 1", Phase::failed("The Claude Code session stopped unexpectedly (exit 1).")},
        {Stage::ready, "\\n  boom: disk full  \\n", "exit 3",
         Phase::failed("The Claude Code session stopped unexpectedly (exit 3): boom: disk full")},
        {Stage::midTurn, "", "exit 0", Phase::of(PhaseKind::ended)},
        {Stage::midTurn, "", "exit 2", Phase::failed("The Claude Code session stopped unexpectedly (exit 2).")},
        {Stage::midTurn, crashed, "exit 7",
         Phase::failed("The Claude Code session stopped unexpectedly (exit 7): Error: write EPIPE")},
        {Stage::afterStop, crashed, "exit 7",
         Phase::failed("The Claude Code session stopped unexpectedly (exit 7): Error: write EPIPE")},
        {Stage::midTurn, crashed, "raise 9",
         Phase::failed("The Claude Code session stopped unexpectedly (signal 9): Error: write EPIPE")},
        {Stage::afterStop, crashed, "raise 9",
         Phase::failed("The Claude Code session stopped unexpectedly (signal 9): Error: write EPIPE")},
        {Stage::ready, "Error\\n" + phrases[0].toUpper() + "\\n", "exit 0", Phase::needsAuth("Error")},
        // Node's report of an uncaught error: the error's line, not Node's version after it.
        {Stage::ready,
         "node:internal/modules/esm/resolve:873\\n  throw new ERR_MODULE_NOT_FOUND(name);\\n        ^\\n\\n"
         "Error [ERR_MODULE_NOT_FOUND]: Cannot find package 'sdk'\\n    at packageResolve (node:internal:873:9)\\n"
         "    at moduleResolve (node:internal:946:18) {\\n  code: 'ERR_MODULE_NOT_FOUND'\\n}\\n\\nNode.js v20.20.2\\n",
         "exit 1",
         Phase::failed("The Claude Code session stopped unexpectedly (exit 1): Error [ERR_MODULE_NOT_FOUND]: "
                       "Cannot find package 'sdk'")},
    };
    // Blank lines come first, so the expected text is the first line that holds anything, trimmed.
    // The phrase itself stands further down and only decides the phase.
    for (const QString& phrase : phrases)
        cases.append({Stage::midTurn,
                      "\\n  \\t\\n\\t Claude Code stopped \\nwhile starting\\n" + phrase.toUpper() + "\\n", "exit 1",
                      Phase::needsAuth("Claude Code stopped")});

    for (const Case& c : cases) {
        // The two reads take the mode change and the prompt, which leaves request 4 open.
        QStringList commands = handshake() + QStringList{"read", "read"};
        // The pause lets the controller become ready before the adapter ends.
        if (c.stage == Stage::ready)
            commands += QStringList{reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"};
        // The chunk shows the test when to stop the turn. The read then takes the cancel, and
        // request 4 is never answered, so the crash falls into the stopped turn.
        if (c.stage == Stage::afterStop)
            commands += QStringList{chunk("working"), "read", "record cancelled", "sleep 200"};
        commands += QStringList{"err " + c.stderrText, c.end};
        script(commands);
        ACPSessionController controller;
        start(controller);
        if (c.stage == Stage::afterStop) {
            // The board note and "working" make two items; from then on the turn is known to be
            // streaming.
            ASSERT_TRUE(test::waitUntil([&] { return controller.transcript().size() == 2; }));
            controller.interrupt();
            ASSERT_EQ(controller.phase(), Phase::of(PhaseKind::ready));
        }
        // The client is dropped when the exit has been handled, which holds for good and for bad
        // ends alike.
        ASSERT_TRUE(test::waitUntil([&] { return controller.client() == nullptr; }))
            << c.stderrText.toStdString();
        // Gives late news time to arrive. The open prompt fails as well when the adapter ends, and
        // its general error must not replace the message with the status.
        test::spin(50);
        EXPECT_EQ(controller.phase(), c.expected) << c.stderrText.toStdString() << " " << c.end.toStdString();
    }
}

TEST_F(ACPSessionControllerTest, StopEndsTheRunAndIgnoresWhatTheStoppedClientSaysLate) {
    script(handshake() + QStringList{"pid", "read", "read",
                                     permission(60, R"({"toolCallId":"c","name":"Bash","title":"ls"})"),
                                     "sleep 300"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::waitingForPermission));
    const qint64 adapter = recordedNumber("pid");
    // A copy, so that later changes in the controller can be told from it.
    const QList<Item> transcript = controller.transcript();

    controller.stop();
    // The phase, the client and the queue change within stop() itself, before the adapter has
    // ended.
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ended));
    EXPECT_EQ(controller.client(), nullptr);
    EXPECT_TRUE(controller.pendingPermissions().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); }));
    // The prompt's request fails as the client stops; that failure comes late.
    test::spin(300);
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ended));
    EXPECT_EQ(controller.transcript(), transcript);
    EXPECT_EQ(method(received().last()), "session/prompt")
        << "the cancel may or may not be read; nothing follows";

    // A new start empties the transcript and goes on numbering.
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"});
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    ASSERT_FALSE(controller.transcript().isEmpty());
    // The first run used item-1 for its note. Numbers that go on keep an id from meaning two
    // different items in one controller.
    EXPECT_EQ(controller.transcript().first(),
              (Item{"item-2", ItemKind::of(Case::info), kBoardNote, std::nullopt}));
    controller.stop();
}

TEST_F(ACPSessionControllerTest, StopWhileLaunchingEndsTheAdapter) {
    // The handshake is never answered, so the run stays in its launching phase until it is
    // stopped.
    script({"pid", "sleep 300"});
    ACPSessionController controller;
    start(controller);
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::launching));
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }, 30000));
    const qint64 adapter = recordedNumber("pid");
    controller.stop();
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); }));
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ended));
}

TEST_F(ACPSessionControllerTest, StartingAgainStopsTheAdapterOfAFailedRun) {
    // The error answers the prompt, request 4. It fails the turn, and the adapter then sleeps on.
    script(handshake() +
           QStringList{"pid", "read", "read",
                       R"(out {"jsonrpc":"2.0","id":4,"error":{"code":-32000,"message":"Overloaded"}})",
                       "sleep 300"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::failed));
    EXPECT_EQ(controller.phase(), Phase::failed("Overloaded"));
    const qint64 first = recordedNumber("pid");
    EXPECT_FALSE(test::processGone(first)) << "a failed turn leaves the adapter running";
    EXPECT_NE(controller.client(), nullptr);

    // Without this the second run's id would be read from the first run's line.
    QFile::remove(recordPath);
    script(handshake() +
           QStringList{"pid", "read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"});
    // A failed run may be started again directly. The old adapter still runs, so the start has to
    // end it or two would be left.
    start(controller);
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(first); }));
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    const qint64 second = recordedNumber("pid");
    EXPECT_NE(second, first);
    controller.stop();
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(second); }));
}

TEST_F(ACPSessionControllerTest, StartsOnlyWhenIdleOrFinishedAndWithClaudeCodeSetUp) {
    // The prompt gets no answer, which keeps the run in its running phase.
    script(handshake() + QStringList{"read", "read", "sleep 300"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::running));
    // A mark: a second start that emptied the transcript would lose it.
    controller.appendItem(ItemKind::of(Case::info), "kept");
    const QList<Item> transcript = controller.transcript();
    ACPClient* client = controller.client();
    start(controller);
    // The same client and the same items show that starting during a run does nothing at all.
    EXPECT_EQ(controller.client(), client);
    EXPECT_EQ(controller.transcript(), transcript);
    controller.stop();

    removeAdapter();
    start(controller);
    // The check comes before anything is cleared, so the transcript of the last run survives a
    // start that cannot happen.
    EXPECT_EQ(controller.phase(), Phase::failed("Claude Code isn't set up on this computer."));
    EXPECT_EQ(controller.transcript(), transcript);

    installAdapter();
    // The adapter alone is not enough: a missing `claude` program counts as not set up too.
    QFile::remove(bin + "/claude");
    start(controller);
    EXPECT_EQ(controller.phase(), Phase::failed("Claude Code isn't set up on this computer."));
}

TEST_F(ACPSessionControllerTest, AddsNotesAboutBroadAllowRulesAndServersThatNeedSigningIn) {
    // Two broad rules give "Bash and 1 other tool": the first is named and the rest are counted.
    test::writeFile(QDir::homePath() + "/.claude/settings.json",
                    R"j({"permissions":{"allow":["Bash","Read(*)"]}})j");
    // The server's name is wrapped in terminal colour codes and the status starts with a warning
    // sign. The note must show the bare name "linear".
    test::writeFile(
        QDir::homePath() + "/mcp-list.txt",
        "\x1B[1mlinear\x1B[0m: https://mcp.linear.app/sse (SSE) - \xE2\x9A\xA0 Needs authentication\n");
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"});
    ACPSessionController controller;
    start(controller);
    // The third item depends on the server check and may come well after the other two.
    ASSERT_TRUE(test::waitUntil([&] { return controller.transcript().size() == 3; }));
    const QList<Item>& items = controller.transcript();
    EXPECT_EQ(items[0].text, kBoardNote);
    EXPECT_EQ(items[1].text, "Your Claude Code settings let Bash and 1 other tool run without asking. "
                             "Edit ~/.claude/settings.json to tighten it.");
    EXPECT_EQ(items[2].text, "linear is connected but not signed in, so those tools aren't available here. "
                             "Sign in once: run `claude` in this folder, then `/mcp`.");
    EXPECT_EQ(items[2].kind, ItemKind::of(Case::info));
    controller.stop();
}

// The sign-in note of the server check, ready while the agent's first reply
// streams, waits for the end of the turn: the reply stays one item.
TEST_F(ACPSessionControllerTest, TheServerCheckNoteNeverSplitsAReply) {
    test::writeFile(QDir::homePath() + "/mcp-list.txt", "linear: https://mcp.linear.app/sse (SSE) - Needs authentication\n");
    // `listed` is created only after the list has been printed, which tells the test that the
    // check is nearly over.
    test::writeScript(bin + "/claude", "[ \"$1 $2\" = 'mcp list' ] && cat \"$HOME/mcp-list.txt\" && "
                                       "touch \"$HOME/listed\"\nexit 0\n");
    QStringList commands = handshake() + QStringList{"read", "read"};
    // Eighty chunks 100 ms apart stream for about eight seconds, long enough for the check to
    // finish during the reply.
    for (int i = 0; i < 80; ++i)
        commands += QStringList{chunk(QString("w%1 ").arg(i)), "sleep 100"};
    script(commands + QStringList{reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(QDir::homePath() + "/listed"); }, 8000));
    // Leaves the controller time to take in the finished list while the reply goes on.
    test::spin(300);
    // A condition for the rest: if the turn were already over, the note would have had nothing to
    // wait for.
    ASSERT_EQ(controller.phase(), Phase::of(PhaseKind::running)) << "the check ended after the turn: nothing shown";
    ASSERT_TRUE(reaches(controller, PhaseKind::ready, 20000));
    const QList<Item>& items = controller.transcript();
    // Board note, reply, server note. A note put in at once would have cut the reply in two and
    // made four items.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].kind, ItemKind::of(Case::agentText));
    EXPECT_TRUE(items[1].text.startsWith("w0 w1 ") && items[1].text.endsWith("w79 ")) << items[1].text.toStdString();
    EXPECT_TRUE(items[2].text.startsWith("linear is connected but not signed in")) << items[2].text.toStdString();
    controller.stop();
}

// A note held for the end of a turn belongs to its run: a run stopped
// before that end takes it along, and the next start shows only its own.
TEST_F(ACPSessionControllerTest, ANoteHeldByAStoppedRunStaysOutOfTheNextStart) {
    const QString list = QDir::homePath() + "/mcp-list.txt";
    const QString listed = QDir::homePath() + "/listed";
    test::writeFile(list, "linear: https://mcp.linear.app/sse (SSE) - Needs authentication\n");
    // The touch stands on a line of its own, so it also runs in the second round, when the list
    // file is gone and cat fails.
    test::writeScript(bin + "/claude", "[ \"$1 $2\" = 'mcp list' ] && cat \"$HOME/mcp-list.txt\" 2>/dev/null\n"
                                       "touch \"$HOME/listed\"\nexit 0\n");
    // One chunk and then silence: the turn stays open, so the note cannot be shown before the
    // stop.
    script(handshake() + QStringList{"read", "read", chunk("Working on it"), "sleep 30000"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(listed); }, 8000));
    test::spin(300);
    ASSERT_EQ(controller.phase(), Phase::of(PhaseKind::running));
    // Picks the info lines only, leaving out the agent's text.
    auto notes = [&] {
        QStringList texts;
        for (const Item& item : controller.transcript()) {
            if (item.kind == ItemKind::of(Case::info))
                texts << item.text;
        }
        return texts;
    };
    ASSERT_EQ(notes(), QStringList{kBoardNote}) << "the server note did not wait for the turn: "
                                                << notes().join(" | ").toStdString();
    controller.stop();

    // The servers are all signed in now.
    QFile::remove(list);
    // Otherwise the wait below would be satisfied by the first run's mark before the second check
    // had ended.
    QFile::remove(listed);
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 3000"});
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(listed); }, 8000));
    test::spin(300);
    // The second run found no server to report, so a further line here could only come from the
    // stopped run.
    EXPECT_EQ(notes(), QStringList{kBoardNote}) << notes().join(" | ").toStdString();
    controller.stop();
}

TEST_F(ACPSessionControllerTest, InterruptCancelsTheTurnButKeepsTheSession) {
    // The adapter reads two messages after its permission request: the answer to it and the
    // cancel, in that order.
    script(handshake() + QStringList{
                             "read",
                             "read",
                             permission(70, R"({"toolCallId":"c","name":"Bash","title":"rm -rf build"})"),
                             "read", // the cancelled answer
                             "read", // session/cancel
                             reply(4, R"({"stopReason":"cancelled"})"),
                             "sleep 300",
                         });
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::waitingForPermission));
    // Stopping settles the open question as cancelled, tells the agent and is ready at once,
    // without waiting for the agent's reply.
    controller.interrupt();
    EXPECT_TRUE(controller.pendingPermissions().isEmpty());
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ready));
    EXPECT_EQ(controller.transcript().last().text, ACPSessionController::interruptedNote);
    // Handshake, mode and prompt are four messages; the cancelled answer and the cancel make six.
    ASSERT_TRUE(test::waitUntil([&] { return received().size() == 6; }));
    const QList<QJsonObject> got = received();
    EXPECT_EQ(got[4].value("id").toInt(), 70);
    EXPECT_EQ(answer(got[4]), (QJsonObject{{"outcome", "cancelled"}}));
    EXPECT_EQ(method(got[5]), "session/cancel");
    EXPECT_EQ(params(got[5]), (QJsonObject{{"sessionId", "s1"}}));
    // The agent's own "cancelled" reply comes after the stop and must not change the phase again.
    test::spin(200);
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ready));
    EXPECT_NE(controller.client(), nullptr) << "the adapter keeps running";
    controller.stop();

    // Without a session the interrupt ends the run.
    ACPSessionController idle;
    // With no session there is nothing to go back to, so the run ends instead of becoming ready.
    idle.interrupt();
    EXPECT_EQ(idle.phase(), Phase::of(PhaseKind::ended));
}


// After Stop the agent may still speak for the stopped turn before it
// answers it. What it says stays in that turn, before the note, and the next
// message goes to the agent only once the stopped turn has answered.
TEST_F(ACPSessionControllerTest, LateUpdatesOfAStoppedTurnStayInThatTurn) {
    // The agent goes on after the cancel with text, a tool call, a permission request and more
    // text before it answers request 4. Only then does it read on, and the next prompt has to come
    // after the permission's answer.
    script(handshake() + QStringList{
                             "read",
                             "read",
                             chunk("A01 "),
                             "read", // session/cancel
                             chunk("[late1] "),
                             R"(out {"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s1","update":)"
                             R"({"sessionUpdate":"tool_call","toolCallId":"t9","title":"Late tool","status":"pending"}}})",
                             permission(71, R"({"toolCallId":"t9","name":"Bash","title":"ls"})"),
                             "sleep 300",
                             chunk("[late2]"),
                             reply(4, R"({"stopReason":"cancelled"})"),
                             "read", // the permission's cancelled answer
                             "read", // the next prompt
                             chunk("B01"),
                             reply(5, R"({"stopReason":"end_turn"})"),
                             "sleep 300",
                         });
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(test::waitUntil([&] {
        return !controller.transcript().isEmpty() && controller.transcript().last().text == "A01 ";
    }));
    // Message and stop follow each other directly, so the message is held back while the phase
    // already shows a running turn.
    controller.interrupt();
    controller.sendMessage("Next");
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::running));
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));

    // Keeps kind and text only, leaving ids and states out of the comparison.
    QList<std::pair<Case, QString>> shown;
    for (const Item& item : controller.transcript())
        shown.append({item.kind.value, item.text});
    // "[late1] " joins the reply that was being written. The late tool call ends that item, so
    // "[late2]" becomes a new one, still ahead of the Stop note and the user's next message.
    const QList<std::pair<Case, QString>> expected{
        {Case::info, kBoardNote},
        {Case::agentText, "A01 [late1] "},
        {Case::toolCall, "Late tool"},
        {Case::agentText, "[late2]"},
        {Case::info, ACPSessionController::interruptedNote},
        {Case::userText, "Next"},
        {Case::agentText, "B01"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(controller.pendingPermissions().isEmpty()) << "the stopped turn asks nothing of the user";

    // The stopped turn's request was answered as cancelled before the next
    // prompt went out.
    const QList<QJsonObject> got = received();
    // Indexes 0 to 3 are handshake, mode and first prompt. The cancel, the cancelled answer and
    // the second prompt follow at 4, 5 and 6.
    ASSERT_GE(got.size(), 7);
    EXPECT_EQ(method(got[4]), "session/cancel");
    EXPECT_EQ(got[5].value("id").toInt(), 71);
    EXPECT_EQ(answer(got[5]), (QJsonObject{{"outcome", "cancelled"}}));
    EXPECT_EQ(method(got[6]), "session/prompt");
    controller.stop();
}

// An agent that ignores the cancel and streams on: nothing new is sent while
// the stopped turn goes on, and when it has not ended in time the session
// ends with a line that says why; what the agent said stays in its turn.
TEST_F(ACPSessionControllerTest, AStoppedTurnThatNeverEndsEndsTheSessionAndSaysWhy) {
    // Once with nothing waiting and once with a held message, as the closing line differs.
    for (const bool messageSent : {false, true}) {
        QStringList commands = handshake() + QStringList{"pid", "read", "read", chunk("A01"), "read"};
        // Sixty chunks 50 ms apart last about three seconds, twice the wait set below, so the
        // agent is still talking when the time is up.
        for (int i = 0; i < 60; ++i)
            commands += QStringList{chunk(QString(" late%1").arg(i)), "sleep 50"};
        commands += "sleep 30000";
        script(commands);
        ACPSessionController controller;
        controller.setStoppedTurnWaitForTesting(std::chrono::milliseconds(1500));
        start(controller);
        ASSERT_TRUE(test::waitUntil([&] {
            return !controller.transcript().isEmpty() && controller.transcript().last().text == "A01";
        }));
        const qint64 adapter = recordedNumber("pid");
        int endingChanges = 0;
        // Counts the changes: one when the stop begins the waiting and one when it is over.
        QObject::connect(&controller, &ACPSessionController::turnEndingChanged, [&] { ++endingChanges; });
        controller.interrupt();
        EXPECT_TRUE(controller.turnEnding());
        EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ready));
        if (messageSent) {
            controller.sendMessage("Next");
            EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::running));
        }
        // One second of the 1.5 has passed, so the controller must still be waiting.
        test::spin(1000);
        EXPECT_TRUE(controller.turnEnding()) << "the agent still streams for the stopped turn";
        ASSERT_TRUE(reaches(controller, PhaseKind::ended, 5000));
        EXPECT_FALSE(controller.turnEnding());
        EXPECT_EQ(endingChanges, 2);
        EXPECT_EQ(controller.client(), nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); })) << "the adapter goes";

        const QList<Item>& items = controller.transcript();
        ASSERT_GE(items.size(), 3);
        // When a message was held, the line has to account for it too, because it was never sent.
        EXPECT_EQ(items.last().text, messageSent ? ACPSessionController::turnNeverEndedHeldNote
                                                 : ACPSessionController::turnNeverEndedNote);
        EXPECT_EQ(items.last().kind, ItemKind::of(Case::info));
        // Every late chunk joined the stopped reply, before the Stop note.
        EXPECT_TRUE(items[1].text.startsWith("A01 late0 late1")) << items[1].text.toStdString();
        EXPECT_EQ(items[2].text, ACPSessionController::interruptedNote);
        // The user's message and the closing line may follow the Stop note, but no agent text may.
        for (qsizetype i = 3; i < items.size(); ++i)
            EXPECT_NE(items[i].kind, ItemKind::of(Case::agentText)) << "an update joined a later item";
        int prompts = 0;
        for (const QJsonObject& message : received())
            prompts += method(message) == "session/prompt" ? 1 : 0;
        // Only the first prompt reached the adapter; the held one was dropped with the session.
        EXPECT_EQ(prompts, 1) << "the held message was sent";
        // The next round waits for its own lines and must not find these.
        QFile::remove(recordPath);
    }
}

// An adapter that opens no session: after the wait the run fails with the
// reason (no answer, or the first line that could not be read, shortened)
// and the adapter is ended.
TEST_F(ACPSessionControllerTest, AnAdapterThatOpensNoSessionFailsWithTheReason) {
    const QString init = R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"protocolVersion":1}})";
    const QString noAnswer = ACPSessionController::noAnswerMessage;
    const QString unreadable = ACPSessionController::unreadableLineMessage;
    // A long line is shown as its first 80 characters and an ellipsis.
    const QString eighty = QString(80, 'x') + QString::fromUtf8("\u2026");
    struct Case {
        const char* name;
        QStringList commands;
        QString expected;
    };
    // An empty expected text marks the row that must succeed. The first unreadable line is the
    // reason given, even when the handshake's first request was answered. In the binary row the
    // control bytes and the invalid bytes each become a replacement character and the tab a space.
    // A reply with an unknown id counts as unreadable too.
    const Case cases[] = {
        {"silent", {"read"}, noAnswer},
        {"no session", {init, "read"}, ACPSessionController::noSessionMessage},
        {"a session opened slowly, after a slow initialize",
         {"sleep 3000", init, "sleep 3000",
          R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"sessionId":"s1"}})", "read", "read"},
         QString()},
        {"not JSON", {"out this is not json", init, "read"}, unreadable + "this is not json"},
        {"binary", {"out \\x01\\xff\\xfe\\tA\\x7f", "read"}, unreadable + QString::fromUtf8("\ufffd\ufffd\ufffd A\ufffd")},
        {"array", {"read", "out [1,2,3]"}, unreadable + "[1,2,3]"},
        {"two unreadable lines", {"out the first bad line", "read", "out the second bad line"},
         unreadable + "the first bad line"},
        {"wrong id", {R"(reply {"jsonrpc":"2.0","id":99,"result":{}})"},
         unreadable + R"({"jsonrpc":"2.0","id":99,"result":{}})"},
        {"8 MB without a line feed", {"read", "outrepeat 8388608 x"}, unreadable + eighty},
        {"a long line", {"read", "out " + QString(200, 'y')}, unreadable + QString(80, 'y') + QString::fromUtf8("\u2026")},
    };
    for (const Case& c : cases) {
        // The id is recorded first, so the adapter can be found even if it says nothing more. The
        // long sleep keeps it from ending on its own, which would give another reason.
        script(QStringList{"pid"} + c.commands + QStringList{"sleep 30000"});
        ACPSessionController controller;
        // Long enough for a busy machine to start the adapter before its wait runs out.
        controller.setConnectTimeoutForTesting(std::chrono::milliseconds(c.expected.isEmpty() ? 5000 : 3000));
        start(controller);
        ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }, 30000))
            << c.name << ": " << controller.phase().message.toStdString();
        const qint64 adapter = recordedNumber("pid");
        if (c.expected.isEmpty()) {
            // Each request has its own wait: the start as a whole may take longer.
            ASSERT_TRUE(reaches(controller, PhaseKind::running, 20000)) << c.name;
            QFile::remove(recordPath);
            continue;
        }
        test::spin(800);
        // An unreadable line does not fail the run at once. It is only kept as the reason in case
        // the wait runs out.
        EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::launching)) << c.name;
        ASSERT_TRUE(reaches(controller, PhaseKind::failed, 15000)) << c.name;
        EXPECT_EQ(controller.phase().message.toStdString(), c.expected.toStdString()) << c.name;
        // The run gives up its client and ends the adapter, unlike a failed turn, which leaves it
        // running.
        EXPECT_EQ(controller.client(), nullptr) << c.name;
        EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); })) << c.name;
        QFile::remove(recordPath);
    }
}

// However fast the agent streams, the transcript changes once a batch, at
// most once a frame, and a reply never overtakes the updates before it.
TEST_F(ACPSessionControllerTest, ABurstReachesTheTranscriptInAFewBatches) {
    constexpr int kChunks = 2000;
    QStringList commands = handshake() + QStringList{"read", "read"};
    QString expected;
    for (int i = 0; i < kChunks; ++i) {
        // Each chunk carries its number, so a lost, doubled or swapped one changes the text.
        commands += chunk(QString("w%1 ").arg(i));
        expected += QString("w%1 ").arg(i);
    }
    commands += QStringList{reply(4, R"({"stopReason":"end_turn"})"), "sleep 300"};
    script(commands);
    ACPSessionController controller;
    int changes = 0;
    qsizetype textAtReady = -1;
    QObject::connect(&controller, &ACPSessionController::transcriptChanged, [&] { ++changes; });
    QObject::connect(&controller, &ACPSessionController::phaseChanged, [&] {
        // Notes the length at the moment the turn is reported as over. Text that arrived later
        // would make it shorter than the expected one.
        if (controller.phase().kind == PhaseKind::ready)
            textAtReady = controller.transcript().last().text.size();
    });
    QElapsedTimer clock;
    clock.start();
    start(controller);
    ASSERT_TRUE(reaches(controller, PhaseKind::ready, 20000));
    const qint64 elapsed = clock.elapsed();
    // The board note and one reply: the 2000 chunks all went into the same item.
    ASSERT_EQ(controller.transcript().size(), 2);
    EXPECT_EQ(controller.transcript().last().text, expected);
    EXPECT_EQ(textAtReady, expected.size()) << "the turn's end overtook its updates";
    // Two for the start, then at most one a frame.
    EXPECT_LE(changes, 2 + elapsed / ACPClient::kFrameMs + 1) << changes << " changes in " << elapsed << " ms";
    // A fixed limit of 200 beside the timed one, which would grow too generous on a slow machine.
    EXPECT_LT(changes, kChunks / 10);
    controller.stop();
}

// A `claude mcp list` that hangs at a session's start is ended with what it
// started when its time-out is over; the session goes on.
TEST_F(ACPSessionControllerTest, AHungServerListIsEndedWithItsGroup) {
    // Prints a server that needs signing in, starts a child that sleeps and then waits for it. The
    // output therefore looks usable although the command never finishes.
    test::writeScript(bin + "/claude", "[ \"$1 $2\" = 'mcp list' ] || exit 0\n"
                                       "echo 'linear: https://x/sse (SSE) - Needs authentication'\n"
                                       "sleep 300 & echo $! > \"$HOME/list-child\"\n"
                                       "echo $$ > \"$HOME/list-pid\"\nwait\n");
    script(handshake() + QStringList{"read", "read", reply(4, R"({"stopReason":"end_turn"})"), "sleep 30000"});
    ACPSessionController controller;
    // Set before the start, since the check begins with the session.
    controller.setHealthCheckTimeoutForTesting(std::chrono::milliseconds(1000));
    start(controller);
    const QString home = QDir::homePath();
    ASSERT_TRUE(test::waitUntil([&] { return !test::readLines(home + "/list-child").isEmpty(); }));
    const qint64 list = test::readLines(home + "/list-pid").value(0).toLongLong();
    const qint64 child = test::readLines(home + "/list-child").value(0).toLongLong();
    ASSERT_GT(child, 0);
    // Both have to go: ending only the listed process would leave its sleeping child behind.
    EXPECT_TRUE(test::waitUntil([&] { return test::processGone(list) && test::processGone(child); }, 10000))
        << "the hung list is still running";
    ASSERT_TRUE(reaches(controller, PhaseKind::ready));
    test::spin(300);
    // The printed line came from a command that was cut off, so it must not turn into a note.
    for (const Item& item : controller.transcript())
        EXPECT_FALSE(item.text.contains("linear")) << "a cut-off list is no answer";
    controller.stop();
}

TEST_F(ACPSessionControllerTest, InterruptWhileLaunchingStopsTheAdapterAndKeepsTheTranscript) {
    // Nothing answers the handshake, so there is no session yet when the interrupt comes.
    script({"pid", "sleep 300"});
    ACPSessionController controller;
    start(controller);
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }, 30000));
    const qint64 adapter = recordedNumber("pid");
    // Gives the transcript a known content, so that an added or a removed item would be noticed.
    controller.appendItem(ItemKind::of(Case::info), "kept");
    const QList<Item> transcript = controller.transcript();

    controller.interrupt();
    // Unlike an interrupt with an open session, which becomes ready and adds its note, this one
    // ends the run.
    EXPECT_EQ(controller.phase(), Phase::of(PhaseKind::ended));
    EXPECT_EQ(controller.client(), nullptr);
    // The stop reaps the adapter off the GUI thread.
    EXPECT_TRUE(test::waitUntil([&] { return test::processReaped(adapter); })) << "no adapter outlives the ended run";
    EXPECT_EQ(controller.transcript(), transcript) << "no info line, nothing removed";
}

TEST(ACPSessionControllerRules, ReadsSignInLinesAndTheStoredMode) {
    EXPECT_FALSE(ACPSessionController::isAuthFailure("Rate limited"));
    EXPECT_TRUE(ACPSessionController::isAuthFailure("x NOT LOGGED IN y"));
    // Blank lines before the first text are skipped and the spaces around it are trimmed.
    EXPECT_EQ(ACPSessionController::signInMessage("\n \t\n  first line \t\nsecond"), "first line");
    // With no text at all the input comes back unchanged, so the message is not emptied.
    EXPECT_EQ(ACPSessionController::signInMessage(" \n\t"), " \n\t");

    // Stored before the controller is made, which must then take it as its mode.
    Defaults::standard().setString(ACPSessionController::permissionModeKey, "plan");
    ACPSessionController controller;
    EXPECT_EQ(controller.currentModeId(), "plan");
    // No session has supplied a list of modes yet, so the id stands in for the name.
    EXPECT_EQ(controller.currentModeName(), "plan");
    EXPECT_EQ(controller.firstPendingPermission(), std::nullopt);
}

} // namespace
