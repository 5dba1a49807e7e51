// The official MCP TypeScript client and the agent's command-line tool
// (tests/interop/mcp) against the server.

#include "McpTestClient.h"

#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "vault/FolderManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// With the variable unset the path starts at the filesystem root, so the checks for installed
// packages are what report a wrong setup.
QString interopDir() { return qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/tests/interop/mcp"; }

// Standard output and standard error stay apart so that the output can be parsed as JSON while the
// errors go into failure messages.
struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs a peer to its end while this thread's event loop keeps serving.
ProcessResult runPeer(const QString& program, const QStringList& arguments, int timeoutMs = 30000) {
    QProcess process;
    process.setWorkingDirectory(interopDir());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISABLE_AUTOUPDATER", "1");
    environment.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A blocking waitForFinished here would stop this thread's event loop, and the peer would wait
    // for answers that the server under test could not give.
    const bool finished = waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        // The killed process is waited for so that it has ended before its remaining output is
        // read and the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
    }
    EXPECT_TRUE(finished) << program.toStdString() << " " << arguments.join(' ').toStdString();
    // A peer that ran out of time reports -1, so a caller's check for exit code 0 fails too.
    // Whatever it printed until then is still returned.
    return {finished ? process.exitCode() : -1, process.readAllStandardOutput(), process.readAllStandardError()};
}

// Runs an SDK client script against `url`; returns its one-line JSON report.
QJsonObject runSdkScript(const QString& script, const QString& url, const QString& token, int timeoutMs = 30000) {
    // Without the installed package the script could not load its client, so the test fails with
    // the remedy instead. The failure is not fatal: the caller goes on with an empty report.
    if (!QFile::exists(interopDir() + "/node_modules/@modelcontextprotocol/sdk/package.json")) {
        ADD_FAILURE() << "run `npm ci` in tests/interop/mcp first";
        return {};
    }
    const ProcessResult node = runPeer("node", {interopDir() + "/" + script, url, token}, timeoutMs);
    EXPECT_EQ(node.exitCode, 0) << node.errors.toStdString();
    // Output that is not one JSON object parses to an empty object, so the check below catches a
    // script that crashed or printed something else.
    const QJsonObject report = QJsonDocument::fromJson(node.output).object();
    EXPECT_FALSE(report.isEmpty()) << node.output.toStdString() << node.errors.toStdString();
    return report;
}

QJsonObject runSdkClient(const QString& url, const QString& token) {
    return runSdkScript("sdk-client.mjs", url, token);
}

// A server whose tools work on a real board database (in memory) and an
// empty folder registry.
struct BoardServer {
    BoardServer() {
        server = std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), 0, kToken);
        server->start();
    }
    // The port is asked of the server because it was created with port 0, which lets the system
    // choose a free one.
    QString url(const QString& host = "127.0.0.1") const {
        return "http://" + host + ":" + QString::number(server->actualPort()) + "/mcp";
    }

    // The order of these members matters. The server's handler is given pointers to db and
    // folders, and folders is built from defaults. Members are destroyed in reverse order, so the
    // server goes first, while what it points to still exists.
    DatabaseManager db{true};
    Defaults defaults{AppPaths::configDir() + "/interop-defaults.json"};
    FolderManager folders{defaults};
    std::unique_ptr<LocalMCPServer> server;
};

// Turns each reported exchange into a short string, such as "POST 200" for method POST and status
// 200, so tests can count and compare them. A missing status becomes 0 and matches no expected
// entry.
QStringList exchangeList(const QJsonObject& report) {
    QStringList list;
    for (const QJsonValue& exchange : report.value("exchanges").toArray())
        list.append(exchange["method"].toString() + " " +
                    QString::number(exchange["status"].toInt()));
    return list;
}

TEST(SdkClientInterop, ConnectsListsToolsAndCallsOne) {
    auto server = startServer();
    const QString url = "http://localhost:" + QString::number(server->actualPort()) + "/mcp";
    const QJsonObject report = runSdkClient(url, kToken);

    EXPECT_FALSE(report.contains("failure")) << report.value("failure").toString().toStdString();
    EXPECT_EQ(report.value("errors").toArray(), QJsonArray()) 
        << QJsonDocument(report.value("errors").toArray()).toJson().toStdString();
    EXPECT_EQ(report.value("serverInfo").toObject(),
              (QJsonObject{{"name", "vantle-local"}, {"version", "1.0.0"}}));
    EXPECT_EQ(report.value("protocolVersion").toString(), "2024-11-05");
    EXPECT_EQ(report.value("sessionId").toString(), server->sessionId());
    EXPECT_TRUE(report.value("capabilities").toObject().contains("tools"));

    // The client sees the catalogue exactly as served.
    EXPECT_EQ(report.value("tools").toArray(), MCPToolHandler::toolDefinitions());

    // An unknown tool is reported inside a normal result marked isError, not as an HTTP error,
    // which is why this call counts among the three POST 200 below.
    const QJsonObject called = report.value("unknownTool").toObject();
    EXPECT_TRUE(called.value("isError").toBool());
    EXPECT_EQ(called.value("content").toArray(),
              (QJsonArray{QJsonObject{{"type", "text"}, {"text", "Error: Unknown tool: no_such_tool"}}}));

    // initialize, initialized (202), the event-stream GET that the server
    // declines (405, so the client does not retry it), tools/list, tools/call.
    const QStringList exchanges = exchangeList(report);
    EXPECT_EQ(exchanges.count("POST 200"), 3) << exchanges.join(", ").toStdString();
    EXPECT_EQ(exchanges.count("POST 202"), 1) << exchanges.join(", ").toStdString();
    EXPECT_LE(exchanges.count("GET 405"), 1) << exchanges.join(", ").toStdString();
    // Three POST 200 and one POST 202 make 4, or 5 with the optional GET. An exchange of another
    // kind, such as a retry with a different status, would break the sum.
    EXPECT_EQ(exchanges.size(), 4 + exchanges.count("GET 405")) << exchanges.join(", ").toStdString();
}

TEST(SdkClientInterop, WrongTokenIsRefused) {
    auto server = startServer();
    const QString url = "http://127.0.0.1:" + QString::number(server->actualPort()) + "/mcp";
    const QJsonObject report = runSdkClient(url, "not-the-token");
    EXPECT_TRUE(report.value("failure").toString().contains(
        QStringLiteral("Unauthorized \u2014 missing or invalid bearer token")))
        << QJsonDocument(report).toJson().toStdString();
    // One entry means that the client stopped at the refused initialize: no retry, no event stream
    // and no tool call followed.
    EXPECT_EQ(exchangeList(report), QStringList{"POST 401"});
}

TEST(SdkClientInterop, CreatesMovesAndReadsBackATask) {
    BoardServer board;
    const QJsonObject report = runSdkScript("sdk-task-roundtrip.mjs", board.url("localhost"), kToken);
    ASSERT_FALSE(report.contains("failure")) << report.value("failure").toString().toStdString();

    const QJsonObject created = report.value("created").toObject();
    EXPECT_FALSE(created.value("isError").toBool()) << created.value("text").toString().toStdString();
    EXPECT_EQ(created.value("items").toInt(), 1);
    const QString id = created.value("value").toObject().value("id").toString();
    // The expected id is taken from the answer itself, so this only pins the object's shape. That
    // the id is real is shown later, when fetchCard finds the card under it.
    EXPECT_EQ(created.value("value").toObject(), (QJsonObject{{"ok", true}, {"id", id}}));
    EXPECT_EQ(report.value("moved").toObject().value("value").toObject(), (QJsonObject{{"ok", true}}));

    // The answers and the stored card name a column by id, so the title is turned into its id once
    // for both comparisons.
    QString inProgress;
    for (const Column& column : board.db.fetchColumns())
        if (column.title == "In Progress")
            inProgress = column.id;
    const QJsonObject context = report.value("context").toObject().value("value").toObject();
    EXPECT_EQ(context.value("text").toString(), "# Ship the \"beta\"\n**Priority:** high\n**Done:** false\n**Source:** claude");
    const QJsonObject card = context.value("card").toObject();
    EXPECT_EQ(card.value("columnId").toString(), inProgress);
    // Compared as a JSON value because toInt() would turn a missing position into 0 and let it
    // pass.
    EXPECT_EQ(card.value("position"), QJsonValue(0));
    EXPECT_EQ(card.value("tags").toArray(), (QJsonArray{QJsonObject{{"name", "release"}, {"color", "#8b5cf6"}}}));
    EXPECT_EQ(report.value("listed").toObject().value("value").toObject().value("text").toString(),
              "- [" + id + "] Ship the \"beta\"");

    const QJsonObject refused = report.value("toInbox").toObject();
    EXPECT_TRUE(refused.value("isError").toBool());
    EXPECT_EQ(refused.value("text").toString(), "Error: Not found: Cannot move tasks to inbox");

    // What the board reads back: the card where the agent put it, its history
    // by the agent, and nothing queued for sync.
    const std::optional<Card> stored = board.db.fetchCard(id);
    // Fatal, because the lines below dereference the optional, which must not be done when it is
    // empty.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->columnId, inProgress);
    EXPECT_EQ(stored->source, CardSource::claude);
    QStringList events;
    for (const CardEvent& event : board.db.fetchEvents(id))
        events << toString(event.kind) + " " + toString(event.actor) + " " + event.detail.value_or("-");
    // Each entry is kind, actor and detail, with "-" for no detail. Two entries also show that the
    // refused move to the inbox left no event behind.
    EXPECT_EQ(events, (QStringList{"created claude -", "moved claude In Progress"}));
    // COUNT(*) gives an integer even for an empty table, so std::get finds the qint64 it asks for;
    // with another type it would throw.
    EXPECT_EQ(board.db.dbQueue().read([](db::Connection& conn) {
        return std::get<qint64>(conn.scalar("SELECT COUNT(*) FROM sync_queue").storage());
    }), 0);
}

// 300 SDK clients connecting together, each creating a task: a call
// waiting its turn takes no place, so every one is answered (none gets
// 503), the event-stream GETs get 405, and each acknowledged task is stored.
TEST(SdkClientInterop, ThreeHundredClientsConnectingTogetherAreAllServed) {
    BoardServer board;
    // A bound for a machine busy with other work, not a time to meet.
    const QJsonObject report = runSdkScript("sdk-clients-together.mjs", board.url(), kToken, 100000);
    const std::string text = QJsonDocument(report).toJson().toStdString();
    EXPECT_EQ(report.value("clients"), 300) << text;
    EXPECT_EQ(report.value("connected"), 300) << text;
    EXPECT_EQ(report.value("listed"), 300) << text;
    EXPECT_EQ(report.value("created"), 300) << text;
    EXPECT_TRUE(report.value("failures").toArray().isEmpty()) << text;
    // The keys are method and status together, so a single POST 503 among the many calls adds a
    // key of its own and fails the loop.
    const QJsonObject statuses = report.value("statuses").toObject();
    for (const QString& key : statuses.keys())
        EXPECT_TRUE(key == "POST 200" || key == "POST 202" || key == "GET 405" || key == "DELETE 405")
            << key.toStdString() << " " << text;
    // Counted in the database and not in the report, so a task that was acknowledged but not
    // stored, or stored twice, shows up here.
    EXPECT_EQ(board.db.fetchAllCards().size(), 300);
}

// The agent's own command-line tool, in this test's private HOME, registers
// the running server with its bearer header and finds it connected.
TEST(ClaudeToolInterop, ListsTheRegisteredServerAsConnected) {
    const QString claude = interopDir() + "/node_modules/.bin/claude";
    ASSERT_TRUE(QFileInfo(claude).isExecutable()) << "run `npm ci` in tests/interop/mcp first";
    BoardServer board;

    // Any earlier entry of the same name is removed first so that the second registration can
    // replace the first. The result of the removal is ignored, since on the first call there may
    // be nothing to remove.
    auto registerWith = [&](const QString& token) {
        runPeer(claude, {"mcp", "remove", "-s", "user", "vantle-local"});
        const ProcessResult added = runPeer(claude, {"mcp", "add", "--transport", "http", "-s", "user", "vantle-local",
                                                     board.url(), "--header", "Authorization: Bearer " + token});
        EXPECT_EQ(added.exitCode, 0) << added.output.toStdString() << added.errors.toStdString();
    };
    // The exit code is expected to be 0 even when the server refuses the token, so the verdict has
    // to be read from the server's own line. If that line is absent, the test is marked failed and
    // gets an empty string.
    auto listed = [&] {
        const ProcessResult list = runPeer(claude, {"mcp", "list"}, 60000);
        EXPECT_EQ(list.exitCode, 0) << list.errors.toStdString();
        for (const QString& line : QString::fromUtf8(list.output).split(u'\n'))
            if (line.startsWith("vantle-local: "))
                return line;
        ADD_FAILURE() << "vantle-local not listed:\n" << list.output.toStdString() << list.errors.toStdString();
        return QString();
    };

    registerWith(kToken);
    const QString line = listed();
    EXPECT_TRUE(line.startsWith("vantle-local: " + board.url() + " (HTTP)")) << line.toStdString();
    // Only the end of the line is compared, so a mark printed before the word does not matter.
    EXPECT_TRUE(line.endsWith(" Connected")) << line.toStdString();

    // The same server behind a wrong token is not reported connected.
    registerWith("wrong-token");
    const QString refused = listed();
    EXPECT_FALSE(refused.endsWith(" Connected")) << refused.toStdString();
    // An empty line would also pass the check above, so this one proves that the server was listed
    // and merely not connected.
    EXPECT_TRUE(refused.startsWith("vantle-local: " + board.url())) << refused.toStdString();
}

} // namespace
