#include "MCPListener.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace vantle {

namespace {

constexpr qint64 kReadChunk = 65'536;
// How long a connection that has been answered waits for the peer to close
// its side before it is dropped.
constexpr int kLingerMs = 2000;
// A port of our choice (port 0) may be free on one loopback address and
// taken on the other; a few fresh picks settle that.
constexpr int kAnyPortAttempts = 8;

} // namespace

MCPListener::MCPListener(LocalMCPServer* server, LocalMCPServer::Limits limits)
    : m_server(server), m_limits(limits), m_sweepTimer(this) {
    m_sweepTimer.setInterval(qBound(10, m_limits.requestTimeoutMs / 4, 250));
    connect(&m_sweepTimer, &QTimer::timeout, this, &MCPListener::sweep);
}

MCPListener::~MCPListener() {
    for (Connection* connection : std::as_const(m_connections)) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
        delete connection;
    }
    m_connections.clear();
    closeListeners();
}

quint16 MCPListener::listen(quint16 port, QString* error) {
    const int attempts = port == 0 ? kAnyPortAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (bind(port, error))
            return m_port;
    return 0;
}

bool MCPListener::bind(quint16 port, QString* error) {
    auto* v4 = new QTcpServer(this);
    if (!v4->listen(QHostAddress::LocalHost, port)) {
        *error = v4->errorString();
        delete v4;
        return false;
    }
    m_listeners.append(v4);
    m_port = v4->serverPort();

    auto* v6 = new QTcpServer(this);
    if (v6->listen(QHostAddress::LocalHostIPv6, m_port)) {
        m_listeners.append(v6);
    } else {
        const auto reason = v6->serverError();
        const QString text = v6->errorString();
        delete v6;
        // A machine without IPv6 loopback is served on 127.0.0.1 alone.
        const bool noIPv6 = reason == QAbstractSocket::UnsupportedSocketOperationError ||
                            reason == QAbstractSocket::SocketAddressNotAvailableError;
        if (!noIPv6) {
            *error = text;
            closeListeners();
            return false;
        }
    }
    for (QTcpServer* listener : std::as_const(m_listeners))
        connect(listener, &QTcpServer::newConnection, this, &MCPListener::acceptPending);
    return true;
}

void MCPListener::closeListeners() {
    qDeleteAll(m_listeners);
    m_listeners.clear();
    m_port = 0;
}

void MCPListener::acceptPending() {
    for (QTcpServer* listener : std::as_const(m_listeners)) {
        while (m_connections.size() < m_limits.maxConnections && listener->hasPendingConnections()) {
            QTcpSocket* socket = listener->nextPendingConnection();
            socket->setParent(this);
            socket->setReadBufferSize(kReadChunk);
            const quint64 id = m_nextId++;
            auto* connection = new Connection;
            connection->id = id;
            connection->socket = socket;
            connection->deadline = QDeadlineTimer(m_limits.requestTimeoutMs);
            m_connections.insert(id, connection);
            connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { onBytesWritten(id); });
            connect(socket, &QTcpSocket::disconnected, this, [this, id] { closeConnection(id); });
            connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { closeConnection(id); });
        }
    }
    // At the cap, new connections wait in the kernel's queue until one closes.
    const bool full = m_connections.size() >= m_limits.maxConnections;
    if (full != m_paused) {
        m_paused = full;
        for (QTcpServer* listener : std::as_const(m_listeners))
            full ? listener->pauseAccepting() : listener->resumeAccepting();
    }
    if (!m_connections.isEmpty() && !m_sweepTimer.isActive())
        m_sweepTimer.start();
}

void MCPListener::onReadyRead(quint64 id) {
    Connection* connection = m_connections.value(id);
    if (!connection)
        return;
    QTcpSocket* socket = connection->socket;
    if (connection->phase != Phase::Reading) {
        // Whatever follows the one request is never read.
        socket->skip(socket->bytesAvailable());
        return;
    }
    while (socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(kReadChunk);
        switch (connection->reader.append(chunk)) {
        case HTTPRequestReader::State::TooLarge:
            socket->skip(socket->bytesAvailable());
            respond(*connection,
                    HTTPResponse::format(413, HTTPResponse::reasonPhrase(413), {}));
            return;
        case HTTPRequestReader::State::Complete:
            socket->skip(socket->bytesAvailable());
            dispatch(*connection);
            return;
        case HTTPRequestReader::State::Incomplete:
            break;
        }
    }
}

void MCPListener::dispatch(Connection& connection) {
    connection.phase = Phase::Answering;
    LocalMCPServer::Route route = m_server->routeRequest(connection.reader.request(), m_port);
    if (auto* response = std::get_if<QByteArray>(&route)) {
        respond(connection, *response);
        return;
    }
    // JSON-RPC calls are answered on the GUI thread, one at a time. The
    // server's destructor removes this listener first, so while the server
    // runs the call, the listener is there to take the reply.
    LocalMCPServer* server = m_server;
    MCPListener* listener = this;
    const quint64 id = connection.id;
    QMetaObject::invokeMethod(
        server,
        [server, listener, id, call = std::get<LocalMCPServer::RPCCall>(std::move(route))] {
            const QByteArray response = server->answerRPC(call);
            QMetaObject::invokeMethod(
                listener, [listener, id, response] { listener->sendReply(id, response); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MCPListener::sendReply(quint64 connectionId, const QByteArray& response) {
    if (Connection* connection = m_connections.value(connectionId))
        respond(*connection, response);
}

void MCPListener::respond(Connection& connection, const QByteArray& response) {
    connection.phase = Phase::Closing;
    connection.deadline = QDeadlineTimer(kLingerMs);
    // bytesWritten follows from the event loop, never from inside write().
    connection.socket->write(response);
}

void MCPListener::onBytesWritten(quint64 id) {
    Connection* connection = m_connections.value(id);
    if (!connection || connection->phase != Phase::Closing || connection->socket->bytesToWrite() > 0)
        return;
    halfClose(*connection);
}

void MCPListener::halfClose(Connection& connection) {
    // End our side only: the peer reads the whole response and the end of
    // the stream, and closes; the connection is dropped then (or after the
    // linger time). Closing outright while unread bytes sit in the kernel
    // would reset the connection and could cost the peer its response.
    ::shutdown(int(connection.socket->socketDescriptor()), SHUT_WR);
}

void MCPListener::closeConnection(quint64 id) {
    Connection* connection = m_connections.take(id);
    if (!connection)
        return;
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->socket->deleteLater();
    delete connection;
    if (m_connections.isEmpty())
        m_sweepTimer.stop();
    acceptPending();
}

void MCPListener::sweep() {
    QList<quint64> expired;
    for (const Connection* connection : std::as_const(m_connections))
        if (connection->phase != Phase::Answering && connection->deadline.hasExpired())
            expired.append(connection->id);
    for (quint64 id : expired)
        closeConnection(id);
}

} // namespace vantle
