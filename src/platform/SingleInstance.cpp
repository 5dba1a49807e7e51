/*
 * Settles through a local socket whether this process is the running program. claim first tries to
 * hand its URLs to a listener with sendTo, and listens itself only when no connection is made. On
 * the listening side, acceptConnections leaves a peer's bytes in the socket's buffer until the
 * peer disconnects; that marks the end of the message, and readMessage then parses it.
 */
#include "SingleInstance.h"

#include "AppPaths.h"
#include "Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

namespace vantle {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kMessageTimeoutMs = 5000;
constexpr qint64 kMaxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath() { return AppPaths::runtimeDir() + QStringLiteral("/vantle.instance"); }

bool SingleInstance::claim(const QList<QUrl>& urls) {
    if (m_server)
        return true;
    // Two tries: a launch that starts at the same moment may win the listen.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Asking comes before removeServer below, which would otherwise take the socket file away
        // from a live instance.
        if (sendTo(urls))
            return false;
        auto* server = new QLocalServer(this);
        // The access option has to be set before listen(), which creates the socket with it.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // Nobody answered: a socket file left by a crash is stale.
        QLocalServer::removeServer(m_socketPath);
        if (server->listen(m_socketPath)) {
            m_server = server;
            connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
            return true;
        }
        // Read before the server is deleted. An address in use means another launch began to
        // listen after the removal, so the second round can connect to it; other errors would not
        // change by trying again.
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        Log::system(QStringLiteral("[SingleInstance] cannot listen on %1: %2")
                        .arg(m_socketPath, server->errorString()));
        delete server;
        if (!inUse)
            break;
    }
    // Without the channel this launch still runs; it only cannot be reached.
    return true;
}

bool SingleInstance::sendTo(const QList<QUrl>& urls) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray message;
    // An encoded URL holds no raw line break, so '\n' can separate them. An empty list sends no
    // bytes, and the bare connection still activates the running program.
    for (const QUrl& url : urls)
        message += url.toEncoded() + '\n';
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kConnectTimeoutMs)) {
    }
    // Closing tells the reader that the message is complete. The wait matters because the socket
    // is destroyed on return.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections() {
    // One signal may stand for several waiting peers, so the queue is emptied.
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        socket->setParent(this);
        // A peer that sends more than a message's worth, or takes too long,
        // is cut off and its message dropped.
        const auto drop = [socket] {
            // The mark comes before abort(), which can emit disconnected and so run readMessage at
            // once.
            socket->setProperty("dropped", true);
            socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, drop] {
            // Nothing is read before the disconnect, so this is the size of the whole message so
            // far; exactly 65536 bytes still pass.
            if (socket->bytesAvailable() > kMaxMessageBytes)
                drop();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readMessage(socket); });
        // With the socket as context, the timer does nothing once the socket is deleted.
        QTimer::singleShot(kMessageTimeoutMs, socket, drop);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket) {
    // This runs inside the socket's own signal, so it must not be deleted directly.
    socket->deleteLater();
    if (socket->property("dropped").toBool())
        return;
    const QList<QByteArray> lines = socket->readAll().split('\n');
    emit activationRequested();
    for (const QByteArray& line : lines) {
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (!line.trimmed().isEmpty() && url.isValid())
            emit urlReceived(url);
    }
}

} // namespace vantle
