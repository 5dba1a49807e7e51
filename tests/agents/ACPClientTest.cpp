/*
 * Runs ACPClient against a scripted adapter program and compares what the client reports, and what
 * the adapter recorded, with exact expectations. A test writes its script and record paths to
 * environment variables, starts a client and waits until the awaited events, outcomes or recorded
 * lines are there. Session events come back through the owner's callback into `events`; request
 * completions run on the client's own thread and so go into a locked log. The script has to be
 * written before the client starts, because the adapter gets it through its environment. Process
 * checks go through /proc, which ties them to Linux.
 */
#include "agents/ACPClient.h"
#include "agents/ACPMessages.h"
#include "agents/AdapterStops.h"
#include "agents/ProcessGroup.h"
#include "agents/HarnessDetector.h"

#include "AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

using namespace vantle;

namespace {

// The argument goes in as raw JSON, not as a quoted string, so it has to be a complete JSON value
// itself. The added "}}" closes `params` and the message.
QString update(const QString& updateJson) {
    return R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s","update":)" + updateJson + "}}";
}

// `events` with the texts that follow one another of one kind joined.
std::vector<ACPEvent> joined(const std::vector<ACPEvent>& events) {
    // Works on a copy and merges neighbours only: texts "a", "b", a thought, then "c" become "ab",
    // the thought, "c". Expectations built on it hold however the client happened to batch the
    // chunks.
    std::vector<ACPEvent> out;
    for (const ACPEvent& event : events) {
        // The emptiness check comes first because back() on an empty vector is undefined.
        if (!out.empty() && event.as<ACPEvent::AgentText>() && out.back().as<ACPEvent::AgentText>()) {
            std::get<ACPEvent::AgentText>(out.back().payload).text += event.as<ACPEvent::AgentText>()->text;
            continue;
        }
        out.push_back(event);
    }
    return out;
}

// The text is not escaped, so a quote or a backslash in it would break the JSON. The line end is
// left to the caller, which lets a script cut a message in pieces.
QString textChunk(const QString& text) {
    return update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text + R"("}})");
}

// Text that is no JSON object gives an empty object, so a bad line shows up as a failed comparison
// and not as a crash.
QJsonObject parse(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

// The compact form has no spaces or line breaks, so an outcome fits on one log line and can be
// compared as plain text.
QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Dead means gone, or a zombie whose reaping is up to someone else.
bool processGone(qint64 pid) {
    // The stat file exists as long as the kernel keeps an entry for the process, a zombie
    // included. Failing to open it therefore counts as gone.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may hold a ")"
    // itself. In "12 (a) b) Z 1" the last ")" is the right one, and two places further on is the
    // "Z".
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Stricter than processGone: a zombie keeps its /proc entry until its parent collects it. It is
// used for the adapter, which the client has to reap, while a grandchild is only checked for being
// gone.
bool processReaped(qint64 pid) { return !QFileInfo::exists(QString("/proc/%1").arg(pid)); }

// Holds what one test collects. `events` has no lock because the tests read it on the thread that
// receives them, while `log` is filled from the client's thread and may be touched only through
// note() and outcomes().
class ACPClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::scratchDir("adapter");
        recordPath = dir + "/record.txt";
        qputenv("VANTLE_FAKE_ADAPTER_RECORD", recordPath.toUtf8());
    }

    // Each list entry is one command line. A "\\n" inside an entry is a backslash and an n here,
    // so it does not end the command; the adapter turns it into a line feed when it writes. A
    // second call overwrites the first script.
    void script(const QStringList& commands) {
        const QString path = test::writeFile(dir + "/script.txt", commands.join('\n').toUtf8() + "\n");
        qputenv("VANTLE_FAKE_ADAPTER_SCRIPT", path.toUtf8());
    }

    // The callback captures the fixture, so a client must not report events after the fixture is
    // gone. Tests keep the client in a local variable, which goes first.
    std::unique_ptr<ACPClient> makeClient(const QString& path = vantle::test::builtProgram(VANTLE_FAKE_ADAPTER)) {
        return std::make_unique<ACPClient>(path, [this](const ACPEvent& event) {
            events.push_back(event);
            // Freezes the number of finished requests at the moment the exit is reported. Looking
            // at the log later could not tell whether the completions ran before or after the exit
            // event.
            if (event.as<ACPEvent::ProcessExited>())
                outcomesAtExit = outcomes().size();
        });
    }

    QStringList recorded() const { return test::readLines(recordPath); }

    // The recorded value after `key` ("pid 123" gives 123).
    qint64 recordedNumber(const QString& key) const {
        // The space after the key keeps "pid" from matching a longer word, and the first match
        // wins. A missing line or a value that is no number gives 0, which is why waiting tests
        // ask for a number above 0.
        for (const QString& line : recorded()) {
            if (line.startsWith(key + " "))
                return line.mid(key.size() + 1).toLongLong();
        }
        return 0;
    }

    // Builds a completion that logs "tag ok {...}" or "tag error text". The tag is captured by
    // value because the call comes later, on another thread, when the caller's string may be gone.
    ACPClient::Completion completion(const QString& tag) {
        return [this, tag](const ACPOutcome<QJsonObject>& outcome) {
            note(tag + (outcome.isSuccess() ? " ok " + compact(outcome.value())
                                            : " error " + outcome.error().description()));
        };
    }

    // Completions run on the client's thread.
    void note(const QString& line) {
        std::lock_guard lock(mutex);
        log.append(line);
    }
    // Hands out a copy made under the lock, so the caller can compare it while further completions
    // arrive.
    QStringList outcomes() {
        std::lock_guard lock(mutex);
        return log;
    }

    bool exited() const {
        for (const ACPEvent& event : events) {
            if (event.as<ACPEvent::ProcessExited>())
                return true;
        }
        return false;
    }

    QString dir;
    QString recordPath;
    std::vector<ACPEvent> events;
    // -1 means no exit event has come; 0 would mean it came before any request had finished.
    qsizetype outcomesAtExit = -1;
    std::mutex mutex;
    QStringList log;
};

TEST_F(ACPClientTest, FramesLinesInPiecesAndBurstsAndHandlesAnUnterminatedLastLine) {
    // Cut at 20 and at 50 characters: left(20), mid(20, 30) and mid(50) together give the whole
    // line with nothing lost or doubled. The pauses between them make the pieces arrive in
    // separate reads.
    const QString three = textChunk("three");
    // Covers two lines in one write, one line in three writes, an empty line, text that is no
    // JSON, a JSON array and a line ending in a carriage return. The last chunk has no line feed,
    // so only the end of the output can complete it.
    script({
        "raw " + textChunk("one") + "\\n" + textChunk("two") + "\\n",
        "sleep 150",
        "raw " + three.left(20),
        "sleep 150",
        "raw " + three.mid(20, 30),
        "sleep 150",
        "raw " + three.mid(50) + "\\n",
        "out ",
        "out this is not json",
        "out [1,2,3]",
        "out " + textChunk("crlf") + "\\r",
        "raw " + textChunk("last"),
        "exit 0",
    });
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(test::waitUntil([&] { return exited(); }));

    // Chunks that waited together for the GUI thread come joined.
    const std::vector<ACPEvent> expected{
        {ACPEvent::AgentText{"onetwothreecrlflast"}},
        {ACPEvent::ProcessExited{0, ""}},
    };
    // The single joined text proves the order of the lines, and the missing extra events prove
    // that the empty line, the non-JSON text and the array were passed over.
    EXPECT_EQ(joined(events), expected);
}

// A burst of chunks costs the GUI thread an event per batch, not one per
// chunk: what waits together is joined, in order, a thought apart from the
// reply around it.
TEST_F(ACPClientTest, ABurstOfChunksReachesTheOwnerJoined) {
    // The thought between the two runs must stay where it is: joining all reply text across it
    // would give one item of 5000 letters and lose the order.
    script({
        "outrepeat 3000 " + textChunk("a") + "\\n",
        QString("out ") + R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s1","update":)"
                 R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"hm"}}}})",
        "outrepeat 2000 " + textChunk("b") + "\\n",
        "exit 0",
    });
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(test::waitUntil([&] { return exited(); }, 30000));
    const std::vector<ACPEvent> expected{
        {ACPEvent::AgentText{QString("a").repeated(3000)}},
        {ACPEvent::AgentThought{"hm"}},
        {ACPEvent::AgentText{QString("b").repeated(2000)}},
        {ACPEvent::ProcessExited{0, ""}},
    };
    EXPECT_EQ(joined(events), expected);
    // Counts the raw events, not the joined ones. Unbatched delivery would give 5002: 5000 chunks,
    // the thought and the exit. Staying under 500 means more than ten chunks an event on average.
    EXPECT_LT(events.size(), 500u) << "each chunk reached the GUI thread on its own";
}

TEST_F(ACPClientTest, RequestsCarryIncreasingIdsAndRepliesReachTheirCompletions) {
    // Nine replies for nine requests, in the order in which they are sent; $ID becomes the id of
    // the request being answered. The line with id 77 matches no pending request, so it must add
    // no outcome.
    script({
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":null})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"error":{"code":-1}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"error":{"code":-32000,"message":"Authentication required"}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"modes":{"availableModes":[{"id":"plan"}]}}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"sessionId":"s1","modes":{"currentModeId":"plan","availableModes":[{"id":"plan","name":"Plan"},{"name":"no id"},{"id":"auto","description":"Auto mode"}]}}})",
        R"(out {"jsonrpc":"2.0","id":77,"result":{"stopReason":"unmatched"}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"stopReason":"end_turn"}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":[1]})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"error":{"code":1,"message":"no"}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{}})",
        "readeof",
    });
    auto client = makeClient();
    client->start();

    // Returns a completion bound to its tag. Modes are flattened to id/name/description, so
    // dropped entries and filled-in names show up in one comparable line.
    auto sessionNote = [this](const QString& tag) {
        return [this, tag](const ACPOutcome<ACPClient::NewSession>& outcome) {
            if (!outcome.isSuccess())
                return note(tag + " error " + outcome.error().description());
            QStringList modes;
            for (const ACPSessionMode& mode : outcome.value().modes)
                modes << mode.id + "/" + mode.name + "/" + mode.description;
            note(tag + " ok " + outcome.value().sessionId + " " + modes.join(','));
        };
    };
    // The value of a finished prompt is its stop reason. A result that carries none, here the
    // array [1], still counts as a success and reads "unknown".
    auto promptNote = [this](const QString& tag) {
        return [this, tag](const ACPOutcome<QString>& outcome) {
            note(tag + (outcome.isSuccess() ? " ok " + outcome.value() : " error " + outcome.error().description()));
        };
    };
    // The calls must keep the order of the script above, since its replies are handed out one
    // after another, whatever method was asked for.
    client->initialize(completion("initialize"));
    client->sendRequest("x/first", {}, completion("bare"));
    client->newSession("/work", {}, sessionNote("failing session"));
    client->newSession("/work", {}, sessionNote("malformed session"));
    client->newSession("/work", QJsonArray{ACPClient::httpMCPServer("vantle-local", "http://localhost:1/mcp", "t")},
                       sessionNote("session"));
    client->prompt("s1", "Hello", promptNote("prompt"));
    client->prompt("s1", "Again", promptNote("prompt without reason"));
    // A mode change reports only yes or no: the error reply gives false and the empty result true,
    // so the error's text is not seen here.
    client->setMode("s1", "plan", [this](bool ok) { note(ok ? "mode accepted" : "mode refused"); });
    client->setMode("s1", "auto", [this](bool ok) { note(ok ? "mode accepted" : "mode refused"); });

    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 9; }));
    // A null result is read as an empty object, an error without a message gets a standard text,
    // and a session result without an id is an error even though the agent called it a result. The
    // mode without an id is dropped; "auto" has no name and shows its id instead.
    EXPECT_EQ(outcomes(), (QStringList{
                              "initialize ok {}",
                              "bare error Agent returned an error.",
                              "failing session error Authentication required",
                              "malformed session error Unexpected ACP reply: session/new missing sessionId",
                              "session ok s1 plan/Plan/,auto/auto/Auto mode",
                              "prompt ok end_turn",
                              "prompt without reason ok unknown",
                              "mode refused",
                              "mode accepted",
                          }));

    const QStringList lines = recorded();
    ASSERT_EQ(lines.size(), 9);
    const QStringList methods{"initialize",     "x/first",        "session/new",      "session/new",     "session/new",
                              "session/prompt", "session/prompt", "session/set_mode", "session/set_mode"};
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject message = parse(lines[i]);
        EXPECT_EQ(message.value("jsonrpc").toString(), "2.0");
        // Ids start at 1 and grow by one in sending order, so the line at index 0 carries id 1 and
        // the one at index 8 carries id 9.
        EXPECT_EQ(message.value("id").toInteger(), i + 1) << lines[i].toStdString();
        EXPECT_EQ(message.value("method").toString(), methods[i]);
    }
    EXPECT_EQ(parse(lines[0]).value("params").toObject(), ACPMessages::initializeParams());
    // Index 4 is the one session request that was given a server. Comparing parsed objects instead
    // of text leaves the order of the keys out of it.
    EXPECT_EQ(parse(lines[4]).value("params").toObject(),
              parse(R"({"cwd":"/work","mcpServers":[{"type":"http","name":"vantle-local","url":"http://localhost:1/mcp",)"
                    R"("headers":[{"name":"Authorization","value":"Bearer t"}]}]})"));
    EXPECT_EQ(parse(lines[5]).value("params").toObject(),
              parse(R"({"sessionId":"s1","prompt":[{"type":"text","text":"Hello"}]})"));
    EXPECT_EQ(parse(lines[7]).value("params").toObject(), parse(R"({"sessionId":"s1","modeId":"plan"})"));
}

TEST_F(ACPClientTest, AnswersUnknownAgentRequestsAndForwardsPermissionRequests) {
    // After reading the prompt the adapter sends a request of an unknown method, a notification, a
    // permission request and a permission message without an id. Its next two reads wait for the
    // two answers that are due, and only then does it answer the prompt.
    script({
        "read",
        R"(out {"jsonrpc":"2.0","id":9,"method":"fs/read_text_file","params":{"path":"/etc/hosts"}})",
        R"(out {"jsonrpc":"2.0","method":"some/notification","params":{}})",
        R"(out {"jsonrpc":"2.0","id":1,"method":"session/request_permission","params":{"sessionId":"s",)"
        R"("toolCall":{"toolCallId":"c","title":"Run ls","toolName":"Bash","rawInput":{"command":"ls  -la\\n/tmp"}},)"
        R"("options":[{"optionId":"a","name":"Allow","kind":"allow_once"},{"name":"no id"},{"optionId":"r","kind":"reject_once"}]}})",
        R"(out {"jsonrpc":"2.0","method":"session/request_permission","params":{}})",
        "read",
        "read",
        R"(out {"jsonrpc":"2.0","id":1,"result":{"stopReason":"end_turn"}})",
        "readeof",
    });
    auto client = makeClient();
    client->start();
    // Pending under id 1: the adapter's own request with id 1 must not complete it.
    client->sendRequest("session/prompt", {}, completion("prompt"));

    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    ASSERT_EQ(events.size(), 1u);
    // Points into `events`, so it is used before the event loop runs again and could make the
    // vector grow.
    const auto* permission = events[0].as<ACPEvent::PermissionRequest>();
    ASSERT_NE(permission, nullptr);
    // The command's double space and line break shrink to single spaces, giving "ls -la /tmp". The
    // option without an id is dropped, and the one without a name shows its id "r".
    const ACPPermissionRequest expected{
        1, "Run ls", "Bash", "ls -la /tmp", {{"a", "Allow", "allow_once"}, {"r", "r", "reject_once"}}, "Bash"};
    EXPECT_EQ(permission->request, expected);
    // The adapter's request carried id 1, like the pending prompt. The two sides number on their
    // own, so an incoming message with a method must not be taken for a reply.
    EXPECT_TRUE(outcomes().isEmpty());

    // This answer lets the adapter's last read return, after which it sends the prompt's result.
    client->respondToPermission(1, "a");
    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 1; }));
    EXPECT_EQ(outcomes().first(), R"(prompt ok {"stopReason":"end_turn"})");

    const QStringList lines = recorded();
    ASSERT_EQ(lines.size(), 3);
    // -32601 is JSON-RPC's code for an unknown method. Without an answer the agent would wait on
    // its request.
    EXPECT_EQ(parse(lines[1]),
              parse(R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not supported: fs/read_text_file"}})"));
    EXPECT_EQ(parse(lines[2]),
              parse(R"({"jsonrpc":"2.0","id":1,"result":{"outcome":{"outcome":"selected","optionId":"a"}}})"));
    // Checked again at the end: the prompt's result came after the permission message without an
    // id, so that message has been read by now and made no event.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ACPClientTest, FailsPendingRequestsBeforeReportingTheExit) {
    // The two reads take both requests without answering, so both are still pending when the
    // adapter exits.
    script({"read", "read", "err first line\\nsecond line\\n", "exit 3"});
    auto client = makeClient();
    client->start();
    client->sendRequest("a", {}, completion("a"));
    client->sendRequest("b", {}, completion("b"));

    ASSERT_TRUE(test::waitUntil([&] { return exited(); }));
    const QString failure = " error The Claude Code session ended unexpectedly.";
    EXPECT_EQ(outcomes(), (QStringList{"a" + failure, "b" + failure}));
    // Both completions had already run when the exit event came, although they run on another
    // thread. An owner may therefore treat the exit as the last word.
    EXPECT_EQ(outcomesAtExit, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*events[0].as<ACPEvent::ProcessExited>(), (ACPEvent::ProcessExited{3, "first line\nsecond line\n"}));

    // Nothing can answer a request any more; it fails at once instead of waiting forever.
    client->sendRequest("c", {}, completion("c"));
    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 3; }));
    EXPECT_EQ(outcomes().last(), "c" + failure);
}

TEST_F(ACPClientTest, TheOwnerMayDropTheClientFromItsExitEvent) {
    script({"pid", "exit 0"});
    // Declared on its own first, because the callback refers to the variable that will hold the
    // client.
    std::unique_ptr<ACPClient> client;
    client = std::make_unique<ACPClient>(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), [&](const ACPEvent& event) {
        // Stored before the reset: the callback may be destroyed along with the client that holds
        // it, so nothing it captured may be used afterwards.
        events.push_back(event);
        client.reset();
    });
    client->start();
    ASSERT_TRUE(test::waitUntil([&] { return !client; }));
    EXPECT_EQ(events, (std::vector<ACPEvent>{{ACPEvent::ProcessExited{0, ""}}}));
    // The adapter must be collected even though the client that launched it no longer exists.
    EXPECT_TRUE(test::waitUntil([&] { return processReaped(recordedNumber("pid")); }));
}

TEST_F(ACPClientTest, KeepsTheLastFourThousandCharactersOfStandardError) {
    // The last 4000 characters: 3998 "b", an "é" split across two writes and
    // an "e" with a combining accent (two code points, one character).
    script({"errrepeat 6000 a", "sleep 50", "errrepeat 3998 b", "sleep 50", "err \\xc3", "sleep 150",
            "err \\xa9e\\xcc\\x81", "exit 1"});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(test::waitUntil([&] { return exited(); }));
    const auto* exit = events.back().as<ACPEvent::ProcessExited>();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code, 1);
    // The kept tail is 3998 + 1 + 2 = 4001 code units but 4000 characters. A limit counted in code
    // units would lose one "b", and decoding each read on its own would spoil the "é".
    EXPECT_EQ(exit->stderrTail, QString(3998, 'b') + QString::fromUtf8("\u00e9e\u0301"));
}

TEST_F(ACPClientTest, StopFailsPendingRequestsAndEndsTheWholeGroupWithoutAnExitEvent) {
    script({"spawn", "pid", "readeof"});
    auto client = makeClient();
    client->start();
    client->sendRequest("session/prompt", {}, completion("prompt"));
    // Three lines are the child's id, the adapter's id and the prompt. Waiting for all three makes
    // sure the request is with the adapter before the stop.
    ASSERT_TRUE(test::waitUntil([&] { return recorded().size() == 3; }));
    const qint64 adapter = recordedNumber("pid");
    const qint64 grandchild = recordedNumber("child");
    ASSERT_GT(adapter, 0);
    ASSERT_GT(grandchild, 0);
    // The client's process id is the adapter's own, so there is no shell or helper between them.
    EXPECT_EQ(client->processId(), adapter);

    client->stop();
    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 1; }));
    EXPECT_EQ(outcomes().first(), "prompt error Session ended.");
    EXPECT_TRUE(test::waitUntil([&] { return processReaped(adapter) && processGone(grandchild); }));
    // An event that must not come can only be checked after giving it time to come.
    test::spin(200);
    EXPECT_TRUE(events.empty());
}

TEST_F(ACPClientTest, KillsAnAdapterThatIgnoresTermination) {
    script({"ignoreterm", "pid", "readeof"});
    auto client = makeClient();
    client->start();
    // The id is recorded after "ignoreterm" has run, so seeing it means that SIGTERM will be
    // ignored from here on.
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }));
    const qint64 adapter = recordedNumber("pid");

    client->stop();
    test::spin(500);
    EXPECT_FALSE(processGone(adapter)) << "the adapter gets time to end by itself";
    // The kill comes only when the grace period is over, hence a limit of that period plus three
    // seconds.
    EXPECT_TRUE(test::waitUntil([&] { return processReaped(adapter); }, ACPClient::kStopGraceMs + 3000));
    EXPECT_TRUE(events.empty());
}

// The GUI thread never waits for an adapter to end, not even for one that
// ignores SIGTERM and has to be killed after the grace period.
TEST_F(ACPClientTest, DestroyingTheClientReturnsAtOnceAndTheAdapterIsReapedLater) {
    script({"ignoreterm", "pid", "readeof"});
    auto client = makeClient();
    client->start();
    client->sendRequest("session/prompt", {}, completion("prompt"));
    ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0; }));
    const qint64 adapter = recordedNumber("pid");

    QElapsedTimer took;
    took.start();
    client.reset();
    // The adapter ignores SIGTERM, so a destructor that waited for it would take the whole grace
    // period, four times this limit.
    EXPECT_LT(took.elapsed(), ACPClient::kStopGraceMs / 4);
    EXPECT_FALSE(processGone(adapter)) << "the adapter still gets its grace period";
    EXPECT_TRUE(test::waitUntil([&] { return processReaped(adapter); }, ACPClient::kStopGraceMs + 3000));
    // The failure may be delivered after the destructor has returned. It writes to the fixture's
    // log, so the test has to see it before it ends.
    EXPECT_TRUE(test::waitUntil([&] { return outcomes() == QStringList{"prompt error Session ended."}; }));
    // AdapterStops keeps track of stops whose client is already gone; once they are through, none
    // may be left on its count.
    EXPECT_TRUE(AdapterStops::waitForAll(3000));
    EXPECT_EQ(AdapterStops::pending(), 0);
}

// An adapter that obeys SIGTERM leaves no child behind that ignores it:
// whatever of the group outlives the grace period is killed.
TEST_F(ACPClientTest, NothingOfTheGroupOutlivesAStop) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "client destroyed" : "client stopped");
        // The second round would otherwise find the first round's ids, as recordedNumber takes the
        // first match.
        QFile::remove(recordPath);
        // The order matters: the child is spawned while SIGTERM is ignored and inherits that, then
        // the adapter alone goes back to obeying.
        script({"ignoreterm", "spawn", "obeyterm", "pid", "readeof"});
        auto client = makeClient();
        client->start();
        ASSERT_TRUE(test::waitUntil([&] { return recordedNumber("pid") > 0 && recordedNumber("child") > 0; }));
        const qint64 adapter = recordedNumber("pid");
        const qint64 child = recordedNumber("child");

        if (destroy)
            client.reset();
        else
            client->stop();
        ASSERT_TRUE(test::waitUntil([&] { return processReaped(adapter); }));
        EXPECT_FALSE(processGone(child)) << "the child gets the grace period too";
        EXPECT_TRUE(test::waitUntil([&] { return processGone(child); }, ACPClient::kStopGraceMs + 3000));
        // The adapter's process id is also the id of its group, and it still names the group after
        // the adapter has ended.
        EXPECT_FALSE(ProcessGroup::isAlive(adapter));
    }
}

TEST_F(ACPClientTest, DropsWhatAStoppedAdapterSaysLate) {
    script({
        "ignoreterm",
        "read",
        "sleep 300",
        R"(out {"jsonrpc":"2.0","id":1,"result":{"late":true}})",
        "out " + textChunk("late"),
        "readeof",
    });
    auto client = makeClient();
    client->start();
    client->sendRequest("session/prompt", {}, completion("prompt"));
    ASSERT_TRUE(test::waitUntil([&] { return recorded().size() == 1; }));

    client->stop();
    // The late lines come 300 ms after the request was read, so 800 ms leave time for both to
    // arrive and be dropped.
    test::spin(800);
    // The stop has already failed request 1. The late result with the same id must not complete it
    // a second time.
    EXPECT_EQ(outcomes(), QStringList{"prompt error Session ended."});
    EXPECT_TRUE(events.empty());

    // A request after the stop fails at once rather than never.
    client->sendRequest("again", {}, completion("again"));
    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 2; }));
    EXPECT_EQ(outcomes().last(), "again error Session ended.");
}

TEST_F(ACPClientTest, ALaunchFailureFailsEveryRequestWithItsReason) {
    // Exists but lacks the execute permission, so the launch fails for another reason than a
    // missing file.
    const QString notExecutable = test::writeFile(dir + "/not-executable", "#!/bin/sh\n", 0644);
    for (const QString& path : {dir + "/missing-adapter", notExecutable}) {
        SCOPED_TRACE(path.toStdString());
        // The completions refer to these locals. Each round waits for all three failures before it
        // leaves the scope.
        std::mutex failuresMutex;
        QList<ACPError> failures;
        const auto failing = [&](const ACPOutcome<QJsonObject>& outcome) {
            std::lock_guard lock(failuresMutex);
            if (!outcome.isSuccess())
                failures.append(outcome.error());
        };
        const auto failed = [&] {
            std::lock_guard lock(failuresMutex);
            return failures;
        };
        auto client = makeClient(path);
        // One request waits from before the launch and one comes after it; both have to fail with
        // the launch's reason.
        client->sendRequest("before", {}, failing);
        client->start();
        client->sendRequest("after", {}, failing);
        ASSERT_TRUE(test::waitUntil([&] { return failed().size() == 2; }));
        for (const ACPError& error : failed()) {
            EXPECT_EQ(error.kind(), ACPError::Kind::processFailedToStart);
            EXPECT_FALSE(error.payload().isEmpty());
            EXPECT_EQ(error.description(), "Could not start the ACP adapter: " + error.payload());
        }
        EXPECT_EQ(client->processId(), 0);
        // No process ran, so there is no exit to report; the failed requests are the only sign.
        EXPECT_TRUE(events.empty());

        // Later requests fail at once with the same reason.
        client->sendRequest("later", {}, failing);
        ASSERT_TRUE(test::waitUntil([&] { return failed().size() == 3; }));
        EXPECT_EQ(failed().last(), failed().first());
        client->stop();
    }
}

// The launch happens on the client's thread; the caller never waits for it,
// also not while that thread is busy.
TEST_F(ACPClientTest, StartReturnsWithoutWaitingForTheClientsThread) {
    auto client = makeClient();
    // Stopped without ever running, the client fails the next request on its own thread. That is
    // how the completion below gets to occupy that thread.
    client->stop();
    // Shared: the completion outlives this test's frame.
    const auto busy = std::make_shared<std::atomic<bool>>(false);
    // A stopped client fails a request at once, on its own thread.
    client->sendRequest("hold", {}, [busy](const ACPOutcome<QJsonObject>&) {
        *busy = true;
        QThread::msleep(3000);
        *busy = false;
    });
    ASSERT_TRUE(test::waitUntil([&] { return busy->load(); }));
    QElapsedTimer clock;
    clock.start();
    client->start();
    EXPECT_LT(clock.elapsed(), 1500);
    // Still true, so start() returned while the client's thread was asleep and not just after it
    // woke.
    EXPECT_TRUE(busy->load());
}

TEST_F(ACPClientTest, StopBeforeStartFailsPendingRequests) {
    auto client = makeClient();
    // Sent before any launch, so it sits in the client until the stop fails it.
    client->sendRequest("early", {}, completion("early"));
    client->stop();
    ASSERT_TRUE(test::waitUntil([&] { return outcomes().size() == 1; }));
    EXPECT_EQ(outcomes().first(), "early error Session ended.");
    EXPECT_EQ(client->processId(), 0);
}

// The adapter leads a process group of its own (stopped as one) in this
// program's session: a session of its own is scheduled apart, and on two
// busy cores it was starved past the start's time-out.
TEST_F(ACPClientTest, LaunchesWithoutArgumentsWithTheRebuiltPathAndOurFolderInAGroupOfItsOwn) {
    qputenv("PATH", "/usr/bin:/bin");
    script({"facts", "pid", "group", "exit 0"});
    auto client = makeClient();
    client->start();
    ASSERT_TRUE(test::waitUntil([&] { return exited(); }));
    const QString adapterDir = QFileInfo(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER)).path();
    // "argc 1" is the program name alone. The expected PATH is computed by the same function as
    // the client's, with the adapter's folder passed as an extra one.
    EXPECT_EQ(recorded().mid(0, 3), (QStringList{
                                        "argc 1",
                                        "PATH " + HarnessDetector::augmentedPATH("/usr/bin:/bin", QDir::homePath(),
                                                                                 {adapterDir}),
                                        "cwd " + QDir::currentPath(),
                                    }));
    // Checked apart from the computed value above, which would follow a change in augmentedPATH
    // unnoticed: the adapter's own folder has to come first.
    EXPECT_TRUE(recorded().value(1).startsWith("PATH " + adapterDir + ":"));
    ASSERT_GT(recordedNumber("pid"), 0);
    EXPECT_EQ(recordedNumber("pgid"), recordedNumber("pid")) << "not the leader of a group of its own";
    // getsid(0) is the session of the running program. A launch through setsid would make the
    // adapter's session id its own process id instead.
    EXPECT_EQ(recordedNumber("sid"), qint64(::getsid(0))) << "not in the program's session";
}

} // namespace
