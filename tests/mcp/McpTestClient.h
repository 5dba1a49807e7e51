#pragma once

// A raw HTTP client for the local MCP server and a server started for a test.

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <atomic>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantle::test {

inline const QString kToken = QStringLiteral("test-token-Abc_123");

// A server on a free loopback port with a known token.
inline std::unique_ptr<LocalMCPServer> startServer(LocalMCPServer::Limits limits = {}) {
    auto server = std::make_unique<LocalMCPServer>(
        std::make_unique<MCPToolHandler>(nullptr, nullptr), 0, kToken);
    server->setLimits(limits);
    server->start();
    return server;
}

struct RawResponse {
    QByteArray raw;
    QString statusLine;
    int status = 0;
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    bool closedByServer = false;

    QString header(const QString& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

inline RawResponse parseResponse(const QByteArray& raw, bool closed) {
    RawResponse response;
    response.raw = raw;
    response.closedByServer = closed;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return response;
    const QStringList lines = QString::fromUtf8(raw.first(headEnd)).split(QStringLiteral("\r\n"));
    response.statusLine = lines.first();
    response.status = response.statusLine.section(u' ', 1, 1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(QStringLiteral(": "));
        response.headers.append({lines[i].first(colon), lines[i].sliced(colon + 2)});
    }
    response.body = raw.sliced(headEnd + 4);
    return response;
}

// One client connection that collects whatever the server sends.
struct RawConnection {
    explicit RawConnection(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        // Also when the server answers and closes before the next look.
        QObject::connect(&socket, &QTcpSocket::connected, [this] { connected = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitUntil([this] { return connected; });
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    bool connected = false;
};

// Connects, sends `pieces` one after another (letting each go out on its own
// with `pauseMs` between them), then waits up to `timeoutMs` for the server to
// close the connection. The event loop runs meanwhile, so JSON-RPC calls that
// go through the GUI thread are answered.
inline RawResponse exchangePieces(quint16 port, const QList<QByteArray>& pieces, int pauseMs = 0,
                                  int timeoutMs = 5000) {
    RawConnection connection(port);
    if (!connection.connected)
        return {};
    for (const QByteArray& piece : pieces) {
        connection.socket.write(piece);
        waitUntil([&] { return connection.socket.bytesToWrite() == 0 || connection.closed; });
        if (pauseMs > 0)
            spin(pauseMs);
    }
    waitUntil([&] { return connection.closed; }, timeoutMs);
    connection.received += connection.socket.readAll();
    return parseResponse(connection.received, connection.closed);
}

inline RawResponse exchange(quint16 port, const QByteArray& request, int timeoutMs = 5000) {
    return exchangePieces(port, {request}, 0, timeoutMs);
}

// One request's bytes. `headers` are written as given; a Content-Length is
// added for a non-empty body unless `headers` already hold one.
inline QByteArray httpRequest(const QByteArray& method, const QByteArray& target,
                              const QList<QByteArray>& headers, const QByteArray& body = {}) {
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\n";
    bool hasLength = false;
    for (const QByteArray& header : headers) {
        bytes += header + "\r\n";
        hasLength = hasLength || header.toLower().startsWith("content-length");
    }
    if (!hasLength && !body.isEmpty())
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

inline QByteArray hostHeader(quint16 port) { return "Host: 127.0.0.1:" + QByteArray::number(port); }
inline QByteArray bearerHeader() { return "Authorization: Bearer " + kToken.toUtf8(); }

// An authorised JSON-RPC POST to /mcp.
inline QByteArray rpcRequest(quint16 port, const QByteArray& body) {
    return httpRequest("POST", "/mcp", {hostHeader(port), bearerHeader()}, body);
}

inline const QByteArray kList = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";

inline bool isToolList(const RawResponse& response) {
    return response.status == 200 &&
           response.json().value("result").toObject().value("tools").toArray().size() == 19;
}

// One request over its own connection on a thread of its own, read until
// the server closes; `done` tells the test's thread that it has ended.
struct WireCall {
    explicit WireCall(quint16 port, QByteArray body) {
        thread = std::thread([this, port, body = std::move(body)] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(5000)) {
                refused = true;
                done = true;
                return;
            }
            socket.write(rpcRequest(port, body));
            socket.waitForBytesWritten(5000);
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
                received += socket.readAll();
            received += socket.readAll();
            done = true;
        });
    }
    ~WireCall() { finish(); }
    WireCall(const WireCall&) = delete;
    WireCall& operator=(const WireCall&) = delete;
    void finish() {
        if (thread.joinable())
            thread.join();
    }
    // Read once finish() has returned.
    RawResponse response() const { return parseResponse(received, true); }
    QJsonObject json() const { return response().json(); }

    std::thread thread;
    QByteArray received;
    bool refused = false;
    std::atomic<bool> done{false};
};

// A blocking client socket whose reads wait at most 30 s.
inline int clientSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

inline bool connectTo(int fd, quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

inline bool sendAll(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// What the server sends until it closes, resets or the wait runs out.
inline QByteArray readToEnd(int fd) {
    QByteArray received;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, n);
    return received;
}

inline QByteArray toolCallBody(int id, const QString& tool, const QJsonObject& arguments) {
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"method", "tools/call"},
                                     {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray createTask(int id, const QString& title) {
    return toolCallBody(id, QStringLiteral("create_task"), {{"title", title}});
}

} // namespace vantle::test
