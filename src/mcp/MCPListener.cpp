#include "MCPListener.h"

#include "ListeningSocket.h"

#include "platform/IdleMemoryRelease.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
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
// Answered connections waiting for their peer's end; beyond them the oldest
// is closed outright (its reply is out; only the wait is cut short).
constexpr qsizetype kMaxLingering = 64;
// Connections still reading take at most this share of the descriptors the
// process may hold, so that silent peers never use up those the calls in
// hand need.
constexpr qint64 kDescriptorsPerPlace = 4;
// A reply this large counts as a large one, whose buffers are given back to
// the system once a burst of them is out, and after how long a quiet spell.
constexpr qsizetype kLargeOutput = 1 << 20;
constexpr int kGiveBackAfterMs = 250;
// At quit, connections the kernel has let in are taken, up to this many.
constexpr int kAcceptAtQuit = 65'536;

// Reads away what the peer has sent, so that the close that follows is an
// orderly end: closing with unread bytes would reset the connection and
// could cost the peer the answer it has not read yet.
void discardInput(int fd) {
    char buffer[4096];
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
    }
}

} // namespace

MCPListener::MCPListener(LocalMCPServer* server, LocalMCPServer::Limits limits)
    : m_server(server), m_limits(limits), m_sweepTimer(this), m_giveBackTimer(this) {
    m_sweepTimer.setInterval(qBound(10, m_limits.requestTimeoutMs / 4, 250));
    connect(&m_sweepTimer, &QTimer::timeout, this, &MCPListener::sweep);
    m_giveBackTimer.setSingleShot(true);
    m_giveBackTimer.setInterval(kGiveBackAfterMs);
    connect(&m_giveBackTimer, &QTimer::timeout, this, &MCPListener::giveBackMemory);
}

MCPListener::~MCPListener() {
    // Replies handed over during the quit are written before the close.
    flushReplies(QDeadlineTimer(kFlushAtQuitMs));
    for (Connection* connection : std::as_const(m_connections)) {
        ::shutdown(connection->fd, SHUT_WR);
        discardInput(connection->fd);
        ::close(connection->fd);
        delete connection;
    }
    m_connections.clear();
    closeListeners();
}

quint16 MCPListener::listen(quint16 port, SocketError* error) {
    const qint64 descriptors = ListeningSocket::raiseDescriptorLimit();
    m_places = m_limits.maxConnections;
    if (descriptors > 0)
        m_places = qBound<qint64>(1, descriptors / kDescriptorsPerPlace, m_places);
    const int attempts = port == 0 ? kAnyPortAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (bind(port, error))
            return m_port;
    return 0;
}

bool MCPListener::bind(quint16 port, SocketError* error) {
    const auto newSocket = [this] {
        return new ListeningSocket([this](int fd) { accepted(fd); }, [this](int fd) { noRoom(fd); }, this);
    };
    ListeningSocket* v4 = newSocket();
    if (v4->listen(QHostAddress::LocalHost, port, error) != ListeningSocket::Result::Listening) {
        delete v4;
        return false;
    }
    m_listeners.append(v4);
    m_port = v4->port();

    ListeningSocket* v6 = newSocket();
    switch (v6->listen(QHostAddress::LocalHostIPv6, m_port, error)) {
    case ListeningSocket::Result::Listening:
        m_listeners.append(v6);
        return true;
    case ListeningSocket::Result::Unavailable:
        // A machine without IPv6 loopback is served on 127.0.0.1 alone.
        delete v6;
        *error = {};
        return true;
    case ListeningSocket::Result::Failed:
        break;
    }
    delete v6;
    closeListeners();
    return false;
}

void MCPListener::closeListeners() {
    qDeleteAll(m_listeners);
    m_listeners.clear();
}

void MCPListener::stopAccepting() {
    if (m_stopped)
        return;
    for (ListeningSocket* listener : std::as_const(m_listeners))
        listener->acceptWaiting(kAcceptAtQuit);
    m_stopped = true;
    closeListeners();
    // What has arrived whole is routed now; the rest has no call to answer.
    const std::vector<quint64> reading(m_reading.begin(), m_reading.end());
    for (quint64 id : reading)
        onReadable(id);
    const std::vector<quint64> incomplete(m_reading.begin(), m_reading.end());
    for (quint64 id : incomplete)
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

void MCPListener::accepted(int fd) {
    if (m_stopped) {
        ::close(fd);
        return;
    }
    if (!roomFor(fd)) {
        noRoom(fd);
        return;
    }
    const quint64 id = open(fd).id;
    // Its request is read when it comes, or before its place is taken.
    if (qsizetype(m_reading.size()) > m_places)
        makeRoom(id);
}

// The process has no room for another socket: the peer is told at once to
// come back.
void MCPListener::noRoom(int fd) {
    const QByteArray answer = LocalMCPServer::busyAnswer();
    ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    discardInput(fd);
    ::close(fd);
}

bool MCPListener::roomFor(int fd) {
    const qint64 bound = ListeningSocket::descriptorBound();
    const qint64 reserve = ListeningSocket::reservedDescriptors(bound);
    // A new descriptor is the lowest free one: every number below it is in
    // use, and above it only ours are counted (the rest of the program takes
    // the lowest free ones too, so it rarely holds any up there).
    if (fd + 1 + qint64(m_connections.size()) + reserve <= bound)
        return true;
    qint64 inUse = fd + 1;
    for (const Connection* connection : std::as_const(m_connections))
        inUse += connection->fd > fd;
    for (qint64 missing = inUse + reserve - bound; missing > 0; --missing)
        if (!freeADescriptor())
            return false;
    return true;
}

bool MCPListener::freeADescriptor() {
    // An answered connection has nothing left to give its peer.
    const Connection* lingering = nullptr;
    for (const Connection* connection : std::as_const(m_connections))
        if (connection->phase == Phase::Closing &&
            (!lingering || connection->deadline.deadlineNSecs() < lingering->deadline.deadlineNSecs()))
            lingering = connection;
    if (lingering) {
        closeConnection(lingering->id);
        return true;
    }
    const std::vector<quint64> reading(m_reading.begin(), m_reading.end());
    for (quint64 id : reading) {
        // What it has sent is read first; a request found whole there is
        // served instead.
        onReadable(id);
        Connection* connection = m_connections.value(id);
        if (!connection)
            return true; // the peer had gone
        if (connection->phase != Phase::Reading)
            continue;
        respond(*connection, LocalMCPServer::busyAnswer());
        connection = m_connections.value(id);
        if (!connection || connection->phase == Phase::Closing) {
            closeConnection(id);
            return true;
        }
    }
    return false;
}

MCPListener::Connection& MCPListener::open(int fd) {
    auto* connection = new Connection;
    const quint64 id = m_nextId++;
    connection->id = id;
    connection->fd = fd;
    connection->deadline = QDeadlineTimer(m_limits.requestTimeoutMs);
    connection->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connection->writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connection->writable->setEnabled(false);
    connect(connection->readable, &QSocketNotifier::activated, this, [this, id] { onReadable(id); });
    connect(connection->writable, &QSocketNotifier::activated, this, [this, id] { onWritable(id); });
    m_connections.insert(id, connection);
    m_reading.insert(id);
    if (!m_sweepTimer.isActive())
        m_sweepTimer.start();
    return *connection;
}

void MCPListener::setPhase(Connection& connection, Phase phase) {
    if (phase != Phase::Reading)
        m_reading.erase(connection.id);
    connection.phase = phase;
}

void MCPListener::makeRoom(quint64 newcomer) {
    while (qsizetype(m_reading.size()) > m_places) {
        const auto oldest = std::find_if(m_reading.begin(), m_reading.end(),
                                         [newcomer](quint64 id) { return id != newcomer; });
        if (oldest == m_reading.end())
            return;
        const quint64 id = *oldest;
        onReadable(id);
        Connection* connection = m_connections.value(id);
        if (connection && connection->phase == Phase::Reading)
            respond(*connection, LocalMCPServer::busyAnswer());
    }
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
        case HTTPRequestReader::State::Malformed:
            respond(*connection, LocalMCPServer::badRequestAnswer());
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
    setPhase(connection, Phase::Answering);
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
    setPhase(connection, Phase::Writing);
    connection.readable->setEnabled(false);
    releaseOutput(connection);
    connection.output = response;
    connection.written = 0;
    connection.largeOutput = response.size() >= kLargeOutput;
    m_largeOutputs += connection.largeOutput;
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
                                 size_t(connection->output.size() - connection->written), MSG_NOSIGNAL);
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
    releaseOutput(*connection);
    ::shutdown(connection->fd, SHUT_WR);
    setPhase(*connection, Phase::Closing);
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

void MCPListener::closeConnection(quint64 id, bool abort) {
    Connection* connection = m_connections.take(id);
    if (!connection)
        return;
    m_reading.erase(id);
    // The notifiers may be the ones signalling right now: retire them later.
    for (QSocketNotifier* notifier : {connection->readable, connection->writable}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    if (abort) {
        // A reset frees at once what the kernel still holds to send.
        const linger reset{1, 0};
        ::setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        discardInput(connection->fd);
    }
    ::close(connection->fd);
    releaseOutput(*connection);
    delete connection;
    if (m_connections.isEmpty())
        m_sweepTimer.stop();
}

void MCPListener::releaseOutput(Connection& connection) {
    connection.output = QByteArray();
    if (!connection.largeOutput)
        return;
    connection.largeOutput = false;
    if (--m_largeOutputs == 0)
        m_giveBackTimer.start();
}

void MCPListener::giveBackMemory() {
    if (m_largeOutputs > 0)
        return;
    IdleMemoryRelease::trimAllocator();
}

void MCPListener::sweep() {
    QList<std::pair<quint64, bool>> expired;
    for (const Connection* connection : std::as_const(m_connections)) {
        // A call being answered is never cut short.
        if (connection->phase != Phase::Answering && connection->deadline.hasExpired())
            expired.append({connection->id, connection->phase == Phase::Writing});
    }
    for (const auto& [id, stalledReply] : expired)
        closeConnection(id, stalledReply);
}

} // namespace vantle
