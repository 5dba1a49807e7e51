#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace vantle {

class LocalMCPServer;

// Starts the board's local MCP server and keeps it. While it cannot start
// it says why, in one line, and tries again: at once on retry(), and by
// itself every few seconds once the port looks free (a bind of a plain
// socket, cheap enough to repeat).
class MCPServerKeeper : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<LocalMCPServer>()>;

    static constexpr int kRetryMs = 3000;

    // Without a factory there is no server and nothing to tell.
    explicit MCPServerKeeper(Factory factory, QObject* parent = nullptr);
    ~MCPServerKeeper() override;

    // Starts the server unless it runs; a failure is logged and told by
    // problem(), and tried again later.
    void start();
    // Tries again now, once the start has failed.
    void retry();
    // The quit has begun: agents' new connections and calls are refused,
    // and no start is tried any more.
    void stopTakingCalls();
    // Ends the server (the quit's first step for agents' calls).
    void reset();

    // Set only after a successful start.
    LocalMCPServer* server() const { return m_server.get(); }
    // Why the server is not running; empty while it runs or before a start.
    const QString& problem() const { return m_problem; }

    // The line told for a start that failed with the system's error `code`
    // (its text `cause`) on `port`.
    static QString problemText(quint16 port, int code, const QString& cause);

signals:
    // The server came up, or the problem changed.
    void changed();
    // The server runs after a start that failed.
    void recovered();

private:
    // `quietRepeat`: a failure told already is not logged again.
    void tryStart(bool quietRepeat);
    void poll();

    const Factory m_factory;
    std::unique_ptr<LocalMCPServer> m_server;
    QString m_problem;
    quint16 m_port = 0;
    bool m_stopped = false;
    QTimer m_poll;
};

} // namespace vantle
