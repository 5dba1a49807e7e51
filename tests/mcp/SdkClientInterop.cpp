// The official MCP TypeScript client (tests/interop/mcp) against the server.

#include "McpTestClient.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

QString interopDir() { return qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/tests/interop/mcp"; }

// Runs the SDK client script against `url` while this thread's event loop
// keeps serving; returns its one-line JSON report.
QJsonObject runSdkClient(const QString& url, const QString& token) {
    if (!QFile::exists(interopDir() + "/node_modules/@modelcontextprotocol/sdk/package.json")) {
        ADD_FAILURE() << "run `npm ci` in tests/interop/mcp first";
        return {};
    }
    QProcess node;
    node.setWorkingDirectory(interopDir());
    node.start("node", {interopDir() + "/sdk-client.mjs", url, token});
    const bool finished = waitUntil([&] { return node.state() == QProcess::NotRunning; }, 30000);
    if (!finished) {
        node.kill();
        node.waitForFinished();
    }
    EXPECT_TRUE(finished);
    const QByteArray errors = node.readAllStandardError();
    EXPECT_EQ(node.exitCode(), 0) << errors.toStdString();
    const QByteArray output = node.readAllStandardOutput();
    const QJsonObject report = QJsonDocument::fromJson(output).object();
    EXPECT_FALSE(report.isEmpty()) << output.toStdString() << errors.toStdString();
    return report;
}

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
    EXPECT_EQ(exchanges.size(), 4 + exchanges.count("GET 405")) << exchanges.join(", ").toStdString();
}

TEST(SdkClientInterop, WrongTokenIsRefused) {
    auto server = startServer();
    const QString url = "http://127.0.0.1:" + QString::number(server->actualPort()) + "/mcp";
    const QJsonObject report = runSdkClient(url, "not-the-token");
    EXPECT_TRUE(report.value("failure").toString().contains(
        QStringLiteral("Unauthorized \u2014 missing or invalid bearer token")))
        << QJsonDocument(report).toJson().toStdString();
    EXPECT_EQ(exchangeList(report), QStringList{"POST 401"});
}

} // namespace
