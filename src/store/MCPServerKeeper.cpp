/*
 * Keeps trying to bring up one local server until it runs or the quit begins. tryStart() either
 * takes over the new server and stops the timer, or records the problem and starts the timer,
 * whose poll() leads back to tryStart(). start(), retry() and poll() do nothing while a server is
 * held or once m_stopped is set. stopTakingCalls() and reset() both set that flag, and nothing
 * clears it.
 */
#include "MCPServerKeeper.h"

#include "ErrorText.h"

#include "mcp/ListeningSocket.h"
#include "mcp/LocalMCPServer.h"
#include "platform/Log.h"

#include <cerrno>

namespace vantle {

MCPServerKeeper::MCPServerKeeper(Factory factory, QObject* parent) : QObject(parent), m_factory(std::move(factory)) {
    m_poll.setInterval(kRetryMs);
    connect(&m_poll, &QTimer::timeout, this, &MCPServerKeeper::poll);
}

// Defaulted here and not in the header, because unique_ptr needs the complete LocalMCPServer to
// delete it.
MCPServerKeeper::~MCPServerKeeper() = default;

QString MCPServerKeeper::problemText(quint16 port, int code, const QString& cause) {
    const QString prefix = QStringLiteral("The board's local server could not start: ");
    if (code == EADDRINUSE)
        return prefix + QStringLiteral("port %1 is in use").arg(port);
    // The second letter decides: "Permission denied" becomes "permission denied", while "I/O
    // error" keeps its capital.
    QString reason = cause.isEmpty() ? QStringLiteral("unknown error") : cause;
    // The system's text reads as the rest of the sentence.
    if (reason.size() > 1 && reason[1].isLower())
        reason[0] = reason[0].toLower();
    return prefix + reason;
}

void MCPServerKeeper::start() {
    if (!m_server && m_factory && !m_stopped)
        tryStart(false);
}

void MCPServerKeeper::retry() { start(); }

// m_port is 0 until a factory call has returned a server; with no port to probe, each tick tries a
// whole start.
void MCPServerKeeper::poll() {
    // Only a port that looks free is worth a whole start; a start that fails
    // the same way again is not logged again.
    if (!m_server && m_factory && !m_stopped && (m_port == 0 || ListeningSocket::portLooksFree(m_port)))
        tryStart(true);
}

void MCPServerKeeper::tryStart(bool quietRepeat) {
    std::unique_ptr<LocalMCPServer> server;
    bool failed = true;
    QString cause;
    int code = 0;
    try {
        server = m_factory();
        // Stored before start() can throw, so that problemText() can name the port and poll() can
        // probe it.
        m_port = server->requestedPort();
        server->start();
        failed = false;
    } catch (const ServerStartError& error) {
        cause = error.description();
        code = error.code();
    } catch (const std::exception& error) {
        cause = describe(error);
    }
    if (failed) {
        const QString problem = problemText(m_port, code, cause);
        if (!quietRepeat || problem != m_problem)
            Log::info(QStringLiteral("[MCP] Failed to start server: ") + cause);
        // Starting a running timer restarts it, so the next try comes a full interval after this
        // failure.
        m_poll.start();
        if (problem != m_problem) {
            m_problem = problem;
            emit changed();
        }
        return;
    }
    m_poll.stop();
    m_server = std::move(server);
    Log::info(QStringLiteral("[MCP] Local server started on port ") + QString::number(m_server->actualPort()));
    // The old problem is cleared before changed() goes out, so listeners find the server set and
    // problem() empty; whether there was one decides on recovered().
    const bool failedBefore = !std::exchange(m_problem, QString()).isEmpty();
    emit changed();
    if (failedBefore)
        emit recovered();
}

void MCPServerKeeper::stopTakingCalls() {
    m_stopped = true;
    m_poll.stop();
    if (m_server)
        m_server->stopAccepting();
}

void MCPServerKeeper::reset() {
    m_stopped = true;
    m_poll.stop();
    m_server.reset();
}

} // namespace vantle
