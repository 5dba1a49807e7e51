#include "MCPListener.h"

#include <QSocketNotifier>
#include <QTcpServer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantle {

namespace {

constexpr qsizetype kReadChunk = 65'536;
// How long an answered connection waits for the peer to close its side
// before it is dropped.
constexpr int kLingerMs = 2000;
constexpr int kReadsPerWakeUp = 32;
// A port of our choice (port 0) may be free on one loopback address and
// taken on the other; a few fresh picks settle that.
constexpr int kAnyPortAttempts = 8;
// How long the quit waits for peers that read their replies slowly.
constexpr int kFlushAtQuitMs = 1000;
// Connections are taken as they come, so the kernel's queue only holds a
// burst between two turns of the thread's loop.
constexpr int kListenBacklog = 1024;
// Answered connections waiting for their peer's end; beyond them the oldest
// is closed outright (its reply is out; only the wait is cut short).
constexpr qsizetype kMaxLingering = 64;

// A listener that hands each accepted socket over as a plain descriptor.
class DescriptorServer : public QTcpServer {
public:
    explicit DescriptorServer(std::function<void(int)> onAccepted, QObject* parent)
        : QTcpServer(parent), m_onAccepted(std::move(onAccepted)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_onAccepted(int(descriptor)); }

private:
    std::function<void(int)> m_onAccepted;
};

} // namespace

MCPListener::MCPListener(LocalMCPServer* server, LocalMCPServer::Limits limits)
    : m_server(server), m_limits(limits), m_sweepTimer(this) {
    m_sweepTimer.setInterval(qBound(10, m_limits.requestTimeoutMs / 4, 250));
    connect(&m_sweepTimer, &QTimer::timeout, this, &MCPListener::sweep);
}

MCPListener::~MCPListener() {
    // Replies handed over during the quit are written before the close.
    flushReplies(QDeadlineTimer(kFlushAtQuitMs));
    for (Connection* connection : std::as_const(m_connections)) {
        ::close(connection->fd);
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
    const auto accept = [this](int fd) { accepted(fd); };
    auto* v4 = new DescriptorServer(accept, this);
    v4->setListenBacklogSize(kListenBacklog);
    if (!v4->listen(QHostAddress::LocalHost, port)) {
        *error = v4->errorString();
        delete v4;
        return false;
    }
    m_listeners.append(v4);
    m_port = v4->serverPort();

    auto* v6 = new DescriptorServer(accept, this);
    v6->setListenBacklogSize(kListenBacklog);
    if (v6->listen(QHostAddress::LocalHostIPv6, m_port)) {
        m_listeners.append(v6);
        return true;
    }
    const auto reason = v6->serverError();
    const QString text = v6->errorString();
    delete v6;
    // A machine without IPv6 loopback is served on 127.0.0.1 alone.
    if (reason == QAbstractSocket::UnsupportedSocketOperationError ||
        reason == QAbstractSocket::SocketAddressNotAvailableError)
        return true;
    *error = text;
    closeListeners();
    return false;
}

void MCPListener::closeListeners() {
    qDeleteAll(m_listeners);
    m_listeners.clear();
    m_port = 0;
}

void MCPListener::stopAccepting() {
    m_stopped = true;
    closeListeners();
    QList<quint64> reading;
    for (const Connection* connection : std::as_const(m_connections))
        if (connection->phase == Phase::Reading)
            reading.append(connection->id);
    for (quint64 id : reading)
        closeConnection(id);
}

void MCPListener::flushReplies(QDeadlineTimer deadline) {
    for (Connection* connection : std::as_const(m_connections)) {
        while (connection->phase == Phase::Writing && connection->written < connection->output.size()) {
            const ssize_t n = ::send(connection->fd, connection->output.constData() + connection->written,
                                     size_t(connection->output.size() - connection->written), MSG_NOSIGNAL);
            if (n > 0) {
                connection->written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
                pollfd ready{connection->fd, POLLOUT, 0};
                ::poll(&ready, 1, int(qMin<qint64>(deadline.remainingTime(), 50)));
                continue;
            }
            break;
        }
    }
}

// Every connection is taken at once: served while there is room, else
// answered 503 at once, so none waits unanswered in the kernel's queue.
void MCPListener::accepted(int fd) {
    if (m_stopped) {
        ::close(fd);
        return;
    }
    Connection& connection = open(fd);
    if (servedCount() > m_limits.maxConnections && !makeRoom(connection))
        refuse(connection);
}

MCPListener::Connection& MCPListener::open(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto* connection = new Connection;
    const quint64 id = m_nextId++;
    connection->id = id;
    connection->fd = fd;
    connection->opened.start();
    connection->deadline = QDeadlineTimer(m_limits.requestTimeoutMs);
    connection->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connection->writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connection->writable->setEnabled(false);
    connect(connection->readable, &QSocketNotifier::activated, this, [this, id] { onReadable(id); });
    connect(connection->writable, &QSocketNotifier::activated, this, [this, id] { onWritable(id); });
    m_connections.insert(id, connection);
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
    return *connection;
}

qsizetype MCPListener::servedCount() const {
    qsizetype served = 0;
    for (const Connection* connection : std::as_const(m_connections))
        served += !connection->refused && connection->phase != Phase::Closing;
    return served;
}

// Idle or slow peers cannot keep the others out: at the cap, the one that
// has been sending its request longest makes way, told to come back.
bool MCPListener::makeRoom(const Connection& newcomer) {
    Connection* slowest = nullptr;
    for (Connection* connection : std::as_const(m_connections)) {
        if (connection == &newcomer || connection->refused || connection->phase != Phase::Reading)
            continue;
        if (!slowest || connection->opened.elapsed() > slowest->opened.elapsed())
            slowest = connection;
    }
    if (!slowest || slowest->opened.elapsed() < m_limits.makeRoomAfterMs)
        return false;
    refuse(*slowest);
    return true;
}

void MCPListener::refuse(Connection& connection) {
    connection.refused = true;
    respond(connection, LocalMCPServer::busyAnswer());
}

void MCPListener::onReadable(quint64 id) {
    Connection* connection = m_connections.value(id);
    if (!connection)
        return;
    char buffer[kReadChunk];
    // A bounded number of reads per wake-up, so that a peer that keeps
    // sending cannot hold the thread.
    for (int round = 0; round < kReadsPerWakeUp; ++round) {
        const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // A read error, or the peer's end: before a whole request that
            // ends the connection unanswered; after the answer, it is done.
            closeConnection(id);
            return;
        }
        // Whatever follows the one request is never read.
        if (connection->phase != Phase::Reading)
            continue;
        switch (connection->reader.append(QByteArrayView(buffer, n))) {
        case HTTPRequestReader::State::TooLarge:
            respond(*connection, HTTPResponse::format(413));
            return;
        case HTTPRequestReader::State::Complete:
            dispatch(*connection);
            return;
        case HTTPRequestReader::State::Incomplete:
            break;
        }
    }
}

void MCPListener::dispatch(Connection& connection) {
    connection.phase = Phase::Answering;
    // Nothing more is read until the answer is out: the peer may end its
    // sending side meanwhile and still get the reply.
    connection.readable->setEnabled(false);
    LocalMCPServer::Route route = m_server->routeRequest(connection.reader.request(), m_port);
    if (auto* response = std::get_if<QByteArray>(&route)) {
        respond(connection, *response);
        return;
    }
    // JSON-RPC calls are answered one at a time, in arrival order, on the GUI
    // thread or the tool handler's database thread. The server's destructor
    // ends that thread and then removes this listener, so while the server
    // runs the call, the listener is there to take the reply.
    MCPListener* listener = this;
    const quint64 id = connection.id;
    m_server->dispatchRPC(std::get<LocalMCPServer::RPCCall>(std::move(route)), [listener,
                                                                                id](QByteArray response) {
        QMetaObject::invokeMethod(
            listener, [listener, id, response] { listener->sendReply(id, response); }, Qt::QueuedConnection);
    });
}

void MCPListener::sendReply(quint64 connectionId, const QByteArray& response) {
    if (Connection* connection = m_connections.value(connectionId))
        respond(*connection, response);
}

void MCPListener::respond(Connection& connection, const QByteArray& response) {
    connection.phase = Phase::Writing;
    connection.readable->setEnabled(false);
    connection.output = response;
    connection.written = 0;
    // A peer that stops taking its reply is dropped once it has not moved
    // on for this long.
    connection.deadline = QDeadlineTimer(m_limits.requestTimeoutMs);
    onWritable(connection.id);
}

void MCPListener::onWritable(quint64 id) {
    Connection* connection = m_connections.value(id);
    if (!connection || connection->phase != Phase::Writing)
        return;
    while (connection->written < connection->output.size()) {
        const ssize_t n = ::send(connection->fd, connection->output.constData() + connection->written,
                                 size_t(connection->output.size() - connection->written),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            connection->writable->setEnabled(true);
            return;
        }
        if (n < 0) {
            closeConnection(id);
            return;
        }
        connection->written += n;
        connection->deadline = QDeadlineTimer(m_limits.requestTimeoutMs);
    }
    // End our side only and read on until the peer closes: closing outright
    // while unread bytes sit in the kernel would reset the connection and
    // could cost the peer its response.
    connection->writable->setEnabled(false);
    connection->output.clear();
    ::shutdown(connection->fd, SHUT_WR);
    connection->phase = Phase::Closing;
    connection->deadline = QDeadlineTimer(kLingerMs);
    connection->readable->setEnabled(true);
    trimLingering();
}

void MCPListener::trimLingering() {
    QList<Connection*> lingering;
    for (Connection* connection : std::as_const(m_connections))
        if (connection->phase == Phase::Closing)
            lingering.append(connection);
    if (lingering.size() <= kMaxLingering)
        return;
    std::sort(lingering.begin(), lingering.end(), [](const Connection* a, const Connection* b) {
        return a->deadline.deadlineNSecs() < b->deadline.deadlineNSecs();
    });
    for (qsizetype i = 0; i < lingering.size() - kMaxLingering; ++i)
        closeConnection(lingering[i]->id);
}

void MCPListener::closeConnection(quint64 id) {
    Connection* connection = m_connections.take(id);
    if (!connection)
        return;
    // The notifiers may be the ones signalling right now: retire them later.
    for (QSocketNotifier* notifier : {connection->readable, connection->writable}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    ::close(connection->fd);
    delete connection;
    if (m_connections.isEmpty())
        m_sweepTimer.stop();
}

void MCPListener::sweep() {
    QList<quint64> expired;
    for (const Connection* connection : std::as_const(m_connections)) {
        // A call being answered is never cut short.
        const bool timed = connection->phase != Phase::Answering;
        if (timed && connection->deadline.hasExpired())
            expired.append(connection->id);
    }
    for (quint64 id : expired)
        closeConnection(id);
}

} // namespace vantle
