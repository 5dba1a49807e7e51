/*
 * Drives ACPSessionController through whole sessions with real adapters, watching the phase and
 * transcript that a user would see. Each test first writes a launcher script under the adapter's
 * name, then starts the controller for a card and waits for a phase. From there it answers,
 * interrupts or sends a message, and checks what the transcript holds. The launcher may start the
 * example agent, a proxy in front of it that delays the end of a cancelled turn, or the Claude
 * adapter itself.
 */
#include "agents/ACPSessionController.h"

#include "InteropPeers.h"
#include "agents/AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <iostream>

using namespace vantle;

namespace {

using PhaseKind = ACPSessionController::Phase::Kind;
using ItemKind = ACPSessionController::TranscriptItem::Kind;

// The session controller with a real adapter found as "claude-agent-acp" in
// ~/.local/bin, beside a stand-in `claude` (the controller only needs it to
// exist; `claude mcp list` prints nothing).
class SessionInteropTest : public ::testing::Test {
protected:
    // The search path is cut down to the system folders, so that a `claude` or adapter installed
    // elsewhere on the machine's path does not take the place of the scripts written here.
    void SetUp() override {
        bin = QDir::homePath() + "/.local/bin";
        qputenv("PATH", "/usr/bin:/bin");
        test::writeScript(bin + "/claude", "exit 0\n");
    }

    // Must be called before the controller starts, since it creates the script that will be
    // launched. The exec makes the adapter take over the shell's process, so its input, output and
    // exit are seen directly.
    void adapter(const QByteArray& command) {
        test::writeScript(bin + "/claude-agent-acp", "exec " + command + "\n");
    }

    static Card card() {
        Card c;
        c.id = "C1";
        c.title = "Tidy up the configuration";
        return c;
    }

    // Returns false on a timeout. The phase is sampled from outside, so wait for one that lasts,
    // such as a permission left open or a finished turn, and not for one that may pass between two
    // looks.
    bool reaches(const ACPSessionController& controller, const std::function<bool(PhaseKind)>& done,
                 int timeoutMs = 60000) {
        return test::waitUntil([&] { return done(controller.phase().kind); }, timeoutMs);
    }

    QString bin;
    QString workspace = test::scratchDir("workspace");
};

TEST_F(SessionInteropTest, RunsATurnOfTheExampleAgentAndAsksForItsPermission) {
    const QString agent = test::acpPeer("node_modules/@agentclientprotocol/sdk/dist/examples/agent.js");
    ASSERT_TRUE(QFileInfo::exists(agent)) << test::missingPeerHint(agent);
    adapter("node '" + agent.toUtf8() + "'");

    ACPSessionController controller;
    // Start is only the beginning of the launch; the handshake, the session and the first prompt
    // go on while the test waits below.
    controller.start(card(), workspace, localMCPServerEntry(19840, "interop-token"));
    ASSERT_TRUE(reaches(controller, [](PhaseKind kind) { return kind == PhaseKind::waitingForPermission; }))
        << controller.phase().message.toStdString();

    // Not one of the board's tools: it waits for the user.
    const std::optional<ACPPermissionRequest> request = controller.firstPendingPermission();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->title, "Modifying critical configuration file");
    // The agent's request names no tool, so there is nothing to match against the board's own
    // tools and the title is what the user has to go by.
    EXPECT_EQ(request->declaredToolName, std::nullopt);
    controller.respond(*request, "allow");
    // No wait here: answering moves the phase back to running within the call itself, before the
    // agent has reacted.
    EXPECT_EQ(controller.phase().kind, PhaseKind::running);

    ASSERT_TRUE(reaches(controller, [](PhaseKind kind) { return kind == PhaseKind::ready; }));
    const QList<ACPSessionController::TranscriptItem>& items = controller.transcript();
    ASSERT_GE(items.size(), 4);
    // The transcript opens with a note about permissions, ahead of anything the agent says; the
    // agent's first text is therefore item 1.
    EXPECT_EQ(items[0].text,
              "Board actions run without asking. Anything else follows the acceptEdits setting.");
    EXPECT_EQ(items[1].kind, ItemKind::of(ItemKind::Case::agentText));
    // The item's id is "tool-" followed by the agent's call id, so "call_1" becomes "tool-call_1".
    // The item has the title from the tool call and the status from the later update, which shows
    // that the update changed the existing item.
    const auto tool =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.id == "tool-call_1"; });
    ASSERT_NE(tool, items.end());
    EXPECT_EQ(tool->kind, ItemKind::toolCall("completed"));
    EXPECT_EQ(tool->text, "Reading project files");
    EXPECT_EQ(items.last().kind, ItemKind::of(ItemKind::Case::agentText));

    // A second message in the same session starts another turn, which runs into the same
    // permission request. Interrupting there makes the controller ready at once, without waiting
    // for the agent to confirm, and only stop ends the session.
    controller.sendMessage("And the tests?");
    ASSERT_TRUE(reaches(controller, [](PhaseKind kind) { return kind == PhaseKind::waitingForPermission; }));
    controller.interrupt();
    EXPECT_EQ(controller.phase().kind, PhaseKind::ready);
    controller.stop();
    EXPECT_EQ(controller.phase().kind, PhaseKind::ended);
}

// Between the example agent and us: once we cancel a turn, it says two
// more things for that turn before its answer to the cancelled prompt goes
// on, as the protocol allows. What the agent sends meanwhile waits behind.
const QByteArray kLateAfterCancel = R"js(
const { spawn } = require('child_process');
const readline = require('readline');
const agent = spawn('node', [process.argv[2]], { stdio: ['pipe', 'pipe', 'inherit'] });
const prompts = new Set();
let sessionId = null;
let cancelled = false;
const toClient = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const late = (text) => toClient({ jsonrpc: '2.0', method: 'session/update',
    params: { sessionId, update: { sessionUpdate: 'agent_message_chunk', content: { type: 'text', text } } } });
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
readline.createInterface({ input: process.stdin }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.method === 'session/prompt') { prompts.add(message.id); sessionId = message.params.sessionId; }
    // The stop reaches the agent twice: its pending permission answered
    // "cancelled", then session/cancel; either may end the turn first.
    const outcome = message.result && message.result.outcome;
    if (message.method === 'session/cancel' || (outcome && outcome.outcome === 'cancelled')) cancelled = true;
    agent.stdin.write(line + '\n');
}).on('close', () => agent.stdin.end());
let order = Promise.resolve();
readline.createInterface({ input: agent.stdout }).on('line', (line) => {
    order = order.then(async () => {
        const message = JSON.parse(line);
        if (cancelled && prompts.has(message.id) && !message.method) {
            cancelled = false;
            late(' [late1]');
            await pause(400);
            late(' [late2]');
            await pause(400);
        }
        process.stdout.write(line + '\n');
    });
});
agent.on('exit', (code) => order.then(() => process.exit(code ?? 0)));
)js";

TEST_F(SessionInteropTest, WhatTheExampleAgentSaysAfterStopStaysInTheStoppedTurn) {
    const QString agent = test::acpPeer("node_modules/@agentclientprotocol/sdk/dist/examples/agent.js");
    ASSERT_TRUE(QFileInfo::exists(agent)) << test::missingPeerHint(agent);
    const QString proxy = test::writeFile(test::scratchDir("late") + "/late-after-cancel.js", kLateAfterCancel);
    // The launcher runs the proxy and gives it the agent's path as its argument; the proxy then
    // starts the agent and passes the lines through in both directions.
    adapter("node '" + proxy.toUtf8() + "' '" + agent.toUtf8() + "'");

    ACPSessionController controller;
    controller.start(card(), workspace, localMCPServerEntry(19840, "interop-token"));
    ASSERT_TRUE(reaches(controller, [](PhaseKind kind) { return kind == PhaseKind::waitingForPermission; }))
        << controller.phase().message.toStdString();
    // The two calls follow each other with no event loop in between. The proxy holds back the
    // cancelled prompt's answer for two pauses of 400 ms, so the new message is given while the
    // old turn still has text to come. This is the overlap the test is about.
    controller.interrupt();
    controller.sendMessage("And the tests?");
    // Interrupting has already left this phase, so reaching it again means the new turn has come
    // as far as its own permission request.
    ASSERT_TRUE(reaches(controller, [](PhaseKind kind) { return kind == PhaseKind::waitingForPermission; }))
        << controller.phase().message.toStdString();

    const QList<ACPSessionController::TranscriptItem>& items = controller.transcript();
    // Finds the first item whose whole text matches, or -1, which the assertions below turn into a
    // failure.
    const auto indexOf = [&](const QString& text) {
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].text == text)
                return i;
        return qsizetype(-1);
    };
    const qsizetype note = indexOf(ACPSessionController::interruptedNote);
    const qsizetype asked = indexOf("And the tests?");
    ASSERT_GE(note, 0);
    // The note that marks the interruption has to come before the new message; it is the border
    // between the two turns in the checks that follow.
    ASSERT_GT(asked, note);
    QString stoppedTurn;
    // The texts before the note are joined, so it does not matter whether the late pieces were
    // added to an existing item or became items of their own.
    for (qsizetype i = 0; i < note; ++i)
        stoppedTurn += items[i].text;
    // Both pieces must be there, in order and with nothing between them: late text is kept, not
    // dropped.
    EXPECT_TRUE(stoppedTurn.contains(" [late1] [late2]")) << stoppedTurn.toStdString();
    // From the note onwards no item may hold even a part of the late text, whose pieces both begin
    // with "[late".
    for (qsizetype i = note; i < items.size(); ++i)
        EXPECT_FALSE(items[i].text.contains("[late")) << "item " << i << ": " << items[i].text.toStdString();
    // The new turn's reply is the agent's own, from its start.
    ASSERT_GT(items.size(), asked + 1);
    // The item right after the question begins with the agent's opening words, so nothing from the
    // stopped turn was put in front of the reply.
    EXPECT_TRUE(items[asked + 1].text.startsWith("I'll help you with that.")) << items[asked + 1].text.toStdString();
    controller.stop();
}

TEST_F(SessionInteropTest, TheClaudeAdaptersRefusalEndsTheRunWithItsOwnWords) {
    const QString claudeAdapter = test::acpPeer("node_modules/.bin/claude-agent-acp");
    ASSERT_TRUE(QFileInfo(claudeAdapter).isExecutable()) << test::missingPeerHint(claudeAdapter);
    adapter("'" + claudeAdapter.toUtf8() + "'");

    // Without an account (or as root) the adapter refuses the session or its
    // first turn.
    ACPSessionController controller;
    controller.start(card(), workspace, localMCPServerEntry(19840, "interop-token"));
    // Either phase counts as a refusal, because the adapter may fail outright or ask for a
    // sign-in. The limit is twice the usual one, as the refusal may come only with the first turn.
    ASSERT_TRUE(reaches(
        controller, [](PhaseKind kind) { return kind == PhaseKind::failed || kind == PhaseKind::needsAuth; },
        120000))
        << "phase " << static_cast<int>(controller.phase().kind);
    const QString message = controller.phase().message;
    EXPECT_FALSE(message.trimmed().isEmpty());
    // This general phrase would mean that the adapter's own reason was lost on the way to the
    // phase message.
    EXPECT_NE(message, "The Claude Code session ended unexpectedly.");
    // Printed because the exact words belong to the adapter and are not compared; the log lets a
    // reader see what a user would have been shown.
    std::cout << "phase " << static_cast<int>(controller.phase().kind) << ": " << message.toStdString()
              << std::endl;
    controller.stop();
}

} // namespace
