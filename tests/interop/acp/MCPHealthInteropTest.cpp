/*
 * Checks how the output of the real `claude mcp list` is read into server states, and which of
 * those states lead to a note about signing in. The test builds up one user configuration in
 * steps: no servers, then a local server whose port is closed, then a loopback server that demands
 * OAuth. After each step the list is run again and parsed, so a change in the wording of Claude
 * Code's output shows up here.
 */
#include "agents/ClaudeRunner.h"
#include "agents/LocalServerRegistration.h"
#include "agents/MCPHealth.h"
#include "agents/ProcessRun.h"

#include "InteropPeers.h"
#include "support/HttpTestServer.h"
#include "agents/AgentTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Server = MCPHealth::Server;
using Status = Server::Status;

// A remote MCP server that wants OAuth, on loopback: every call to "/mcp" is
// refused with 401, and its metadata names an authorization server with
// dynamic registration, so Claude Code sees a server to sign in to.
QByteArray signInServer(const test::HttpTestServer::Request& request, const QString& base) {
    // Builds a JSON reply; extra headers are added after the content type, which only the 401
    // needs.
    const auto json = [](int status, const QJsonObject& body,
                         const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
        return test::HttpTestServer::reply(
            status, QJsonDocument(body).toJson(QJsonDocument::Compact),
            QList<QPair<QByteArray, QByteArray>>{{"Content-Type", "application/json"}} + headers);
    };
    // Matched by prefix because the path may carry the resource's own path at its end: the 401
    // below points to the form ending in "/mcp".
    if (request.method == "GET" && request.target.startsWith("/.well-known/oauth-protected-resource"))
        return json(200, {{"resource", base + "/mcp"}, {"authorization_servers", QJsonArray{base}}});
    if (request.method == "GET" && request.target.startsWith("/.well-known/oauth-authorization-server")) {
        return json(200, {{"issuer", base},
                          {"authorization_endpoint", base + "/authorize"},
                          {"token_endpoint", base + "/token"},
                          {"registration_endpoint", base + "/register"},
                          {"response_types_supported", QJsonArray{"code"}},
                          {"code_challenge_methods_supported", QJsonArray{"S256"}}});
    }
    if (request.method == "POST" && request.target == "/mcp") {
        // The header tells the client where the resource metadata is. From there it is led to the
        // authorization server, which is this same base address.
        return json(401, {{"error", "unauthorized"}},
                    {{"WWW-Authenticate", "Bearer resource_metadata=\"" + base.toUtf8() +
                                              "/.well-known/oauth-protected-resource/mcp\""}});
    }
    return json(404, {});
}

// The real `claude` in this test's own HOME.
class MCPHealthInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        claude = test::acpPeer("node_modules/.bin/claude");
        ASSERT_TRUE(QFileInfo(claude).isExecutable()) << test::missingPeerHint(claude);
    }

    // The list as a session's start runs it.
    QList<Server> check() {
        // Preparing the process and running it are separate steps, and the output is parsed
        // without looking at the exit code.
        QProcess process;
        MCPHealth::prepareList(process, claude, workspace);
        return MCPHealth::parseOutput(QCoro::waitFor(ProcessRun::runToEnd(process, kClaudeRunTimeout)).output);
    }

    QString claude;
    QString workspace = test::scratchDir("workspace");
};

TEST_F(MCPHealthInteropTest, ReadsTheRegisteredLocalServerAndAServerThatNeedsSigningIn) {
    EXPECT_TRUE(check().isEmpty());

    // Registered, with nothing listening on its port.
    const quint16 closedPort = QUrl(test::HttpTestServer::closedBaseUrl()).port();
    // The port comes from an address where nothing listens, so registration succeeds while the
    // health check cannot connect. That gives a steady "failed" without a server to run.
    ASSERT_TRUE(QCoro::waitFor(registerLocalMCPServer(closedPort, "interop-token",
                                                      [this] { return std::optional<QString>(claude); })));
    EXPECT_EQ(check(), QList<Server>{(Server{"vantle-local", Status::failed})});
    // A server that merely fails gives no note; signing in would not help it.
    EXPECT_EQ(MCPHealth::signInNote(check()), std::nullopt);

    // Declared before the server and captured by reference, because the address is known only once
    // the server has its port. It is filled in before the first `claude` run that knows of this
    // server, so the replies carry the full address.
    QString base;
    test::HttpTestServer remote(
        [&](const test::HttpTestServer::Request& request) { return signInServer(request, base); });
    base = remote.baseUrl();
    const ClaudeRunResult added = QCoro::waitFor(
        runClaude(claude, {"mcp", "add", "--transport", "http", "--scope", "user", "linear", base + "/mcp"}));
    ASSERT_EQ(added.exitCode, 0) << added.output.toStdString();

    // Both servers are listed in the order they were added, and the note below names only the one
    // that needs signing in.
    const QList<Server> servers = check();
    EXPECT_EQ(servers, (QList<Server>{{"vantle-local", Status::failed}, {"linear", Status::needsAuth}}));
    EXPECT_EQ(
        MCPHealth::signInNote(servers),
        "linear is connected but not signed in, so those tools aren't available here. Sign in once: run "
        "`claude` in this folder, then `/mcp`.");
}

} // namespace
