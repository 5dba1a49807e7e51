#include "agents/ClaudeRunner.h"
#include "agents/LocalServerRegistration.h"
#include "agents/MCPHealth.h"

#include "InteropPeers.h"
#include "agents/AgentTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Server = MCPHealth::Server;
using Status = Server::Status;

// A remote MCP server that wants OAuth, on loopback: every call to "/mcp" is
// refused with 401, and its metadata names an authorization server with
// dynamic registration, so Claude Code sees a server to sign in to.
class SignInServer : public QObject {
public:
    SignInServer() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return "http://localhost:" + QString::number(server.serverPort()); }

private:
    void answer(QTcpSocket* socket) {
        QByteArray& request = buffers[socket];
        request += socket->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> head = request.left(headerEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : head) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (request.size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> requestLine = head.first().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray path = requestLine.value(1);
        buffers.remove(socket);

        if (method == "GET" && path.startsWith("/.well-known/oauth-protected-resource"))
            return send(socket, 200, {{"resource", base() + "/mcp"}, {"authorization_servers", QJsonArray{base()}}});
        if (method == "GET" && path.startsWith("/.well-known/oauth-authorization-server")) {
            return send(socket, 200,
                        {{"issuer", base()},
                         {"authorization_endpoint", base() + "/authorize"},
                         {"token_endpoint", base() + "/token"},
                         {"registration_endpoint", base() + "/register"},
                         {"response_types_supported", QJsonArray{"code"}},
                         {"code_challenge_methods_supported", QJsonArray{"S256"}}});
        }
        if (method == "POST" && path == "/mcp") {
            return send(socket, 401, {{"error", "unauthorized"}},
                        "WWW-Authenticate: Bearer resource_metadata=\"" + base().toUtf8() +
                            "/.well-known/oauth-protected-resource/mcp\"\r\n");
        }
        send(socket, 404, {});
    }

    static void send(QTcpSocket* socket, int status, const QJsonObject& body, const QByteArray& extraHeaders = {}) {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
                      "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + json);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers;
};

// The real `claude` in this test's own HOME.
class MCPHealthInteropTest : public ::testing::Test {
protected:
    void SetUp() override {
        claude = test::acpPeer("node_modules/.bin/claude");
        ASSERT_TRUE(QFileInfo(claude).isExecutable()) << test::missingPeerHint(claude);
    }

    QList<Server> check() {
        return QCoro::waitFor(MCPHealth::check(workspace, [this] { return std::optional<QString>(claude); }));
    }

    QString claude;
    QString workspace = test::scratchDir("workspace");
};

TEST_F(MCPHealthInteropTest, ReadsTheRegisteredLocalServerAndAServerThatNeedsSigningIn) {
    EXPECT_TRUE(check().isEmpty());

    // Registered, with nothing listening on its port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    ASSERT_TRUE(QCoro::waitFor(
        registerLocalMCPServer(closedPort, "interop-token", [this] { return std::optional<QString>(claude); })));
    EXPECT_EQ(check(), QList<Server>{(Server{"vantle-local", Status::failed})});
    EXPECT_EQ(MCPHealth::signInNote(check()), std::nullopt);

    SignInServer remote;
    const ClaudeRunResult added = QCoro::waitFor(
        runClaude(claude, {"mcp", "add", "--transport", "http", "--scope", "user", "linear", remote.base() + "/mcp"}));
    ASSERT_EQ(added.exitCode, 0) << added.output.toStdString();

    const QList<Server> servers = check();
    EXPECT_EQ(servers, (QList<Server>{{"vantle-local", Status::failed}, {"linear", Status::needsAuth}}));
    EXPECT_EQ(MCPHealth::signInNote(servers),
              "linear is connected but not signed in, so those tools aren't available here. Sign in once: run "
              "`claude` in this folder, then `/mcp`.");
}

} // namespace
