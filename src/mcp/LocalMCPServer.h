#pragma once

#include "HTTPRequest.h"
#include "HTTPRequestReader.h"
#include "HTTPResponse.h"
#include "ServerStartError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QThread;

namespace vantle {

class MCPListener;
class MCPToolHandler;

// The Model Context Protocol endpoint for coding agents on this machine: one
// HTTP/1.1 request per connection on the path "/mcp", guarded by the bearer
// token, speaking JSON-RPC 2.0 ("initialize", "tools/list", "tools/call").
//
// The object lives on the GUI thread. Sockets are accepted and read on the
// server's own thread; JSON-RPC requests with an id are answered one at a
// time, in arrival order, so tool calls never overlap each other. The board
// and task tools run on the tool handler's database thread (each
// card-changing call in one transaction) and, while no other call is ahead of
// them, never pass through the GUI thread; everything else takes its turn on
// the GUI thread, where list_files and read_file do their look-ups in turn
// on the database thread and have the rest of their answer (the note's
// reading, the JSON text) made on a small pool without keeping the calls
// behind them waiting, and the other file tools wait for their folder's
// queue without holding it. It listens on 127.0.0.1 and ::1 only.
//
// Destroying the server is its quit: it stops accepting, answers the calls
// still waiting their turn with an error, lets the call that runs on the
// database thread and the answers being made finish and answers them, and
// writes the answers out before the sockets close.
class LocalMCPServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 19840;
    static constexpr qsizetype maxBodyBytes = HTTPRequestReader::maxBodyBytes;

    // Limits for peers that hold connections open; tests shorten them.
    struct Limits {
        // A connection that has not sent a whole request by then is closed;
        // so is one whose reply has not moved on for that long.
        int requestTimeoutMs = 5000;
        // Connections still reading their request at once. Beyond them, the
        // one that has waited longest without a whole request is answered
        // 503 and gives its place to the newcomer; near the process's
        // descriptor bound, connections without a call in hand make way the
        // same. A call waiting its turn holds no place: a burst is queued,
        // and only a process whose descriptors all carry calls turns a
        // connection away at once.
        int maxConnections = 1024;
    };

    // A JSON-RPC request handed to the GUI thread.
    struct RPCCall {
        QJsonValue id;
        QString method;
        QJsonObject params;
    };
    // What routing decides: response bytes to send at once, or a call to answer.
    using Route = std::variant<QByteArray, RPCCall>;

    // Takes the token from the token file when none is given. Makes no
    // network call.
    LocalMCPServer(std::unique_ptr<MCPToolHandler> handler, quint16 port,
                   std::optional<QString> authToken = std::nullopt, QObject* parent = nullptr);
    ~LocalMCPServer() override;

    void setLimits(const Limits& limits) { m_limits = limits; }

    // Starts listening and returns once the listeners are bound; the process
    // may then hold as many sockets as its hard descriptor limit allows.
    // Throws ServerStartError when the port cannot be had; this object
    // tries no other port.
    void start();
    quint16 requestedPort() const { return m_requestedPort; }

    bool isRunning() const;
    quint16 actualPort() const;
    const QString& authToken() const { return m_authToken; }
    const QString& sessionId() const { return m_sessionId; }

    // Routing of a complete request on the server's thread. Reads only
    // constants of the server, so it needs no lock.
    Route routeRequest(const HTTPRequest& request, quint16 port) const;
    bool isAuthorized(const std::optional<QString>& authorization) const;

    // Answers a JSON-RPC request on the GUI thread: the whole HTTP response.
    QByteArray answerRPC(const RPCCall& call);
    // The same answer handed to `reply` on the GUI thread once ready. Calls
    // are answered one at a time, in arrival order; a tool that waits for
    // indexing does not hold the GUI thread meanwhile.
    void answerRPCLater(RPCCall call, std::function<void(QByteArray)> reply);
    // Called on the server's thread, in arrival order, for every JSON-RPC
    // call: a database tool with no GUI-thread call ahead of it goes straight
    // to the tool handler's database thread and `reply` is called there;
    // anything else is answered through answerRPCLater. `reply` must be safe
    // to call on either thread.
    void dispatchRPC(RPCCall call, std::function<void(QByteArray)> reply);

    // The quit's first step, taken as soon as the quit begins: no new
    // connection is taken, a call that comes later is refused, and the calls
    // waiting their turn are refused now. The running call goes on; the
    // server's end answers it.
    void stopAccepting();

    // Calls taken and not yet answered: those running, and those waiting
    // their turn.
    struct CallCounts {
        qsizetype running = 0;
        qsizetype waiting = 0;
    };
    CallCounts callCounts() const;

    // The answer to a call refused because the server is stopping; it never ran.
    static QByteArray refusal(const QJsonValue& id);
    // The answer to a connection the server had no room for (out of
    // descriptors, or an idle one making way); nothing of it was run.
    static QByteArray busyAnswer();
    // The answer to a request whose head cannot be read (its request line
    // is not UTF-8 or not a method and a target).
    static QByteArray badRequestAnswer();

private:
    // One call from the moment it is taken until it is answered. Its reply is
    // handed out once: by the call's own end, or by the quit.
    struct Ticket {
        QJsonValue id;
        std::function<void(QByteArray)> reply;
        bool running = false;  // guarded by m_sequenceLock
        bool answered = false; // guarded by m_sequenceLock
        bool onGuiThread = false;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    TicketPtr takeCall(const QJsonValue& id, std::function<void(QByteArray)> reply, bool onGuiThread);
    // Marks the call as running; false when it was answered already (the
    // server is stopping) and must not run.
    bool beginCall(const TicketPtr& ticket);
    // Hands `response` to the call's reply unless it was answered already.
    void finishCall(const TicketPtr& ticket, const QByteArray& response);
    // A database tool on the database thread, answered there.
    void runOnDatabaseThread(TicketPtr ticket, RPCCall call);
    // The quit's steps, from the destructor.
    void stop();

    struct RPCReply {
        QJsonObject object;
        HTTPResponse::Headers headers;
    };
    RPCReply handleRPC(const QString& method, const QJsonObject& params, const QJsonValue& id);
    QJsonObject toolCallResult(const QString& name, const QJsonObject& arguments);
    QCoro::Task<QJsonObject> toolCallResultAsync(QString name, QJsonObject arguments);
    QCoro::Task<QByteArray> answerRPCAsync(RPCCall call);
    // list_files and read_file: what must keep the calls' order (the file's
    // look-up, the list's database reads) runs in its turn on the database
    // thread; the rest of the answer (reading the note, the JSON text) is
    // made on the answer pool, so that a large answer holds up no call
    // behind it.
    QCoro::Task<void> answerReadingTool(TicketPtr ticket, RPCCall call);
    // On the database thread: the work left to make the answer.
    std::function<QByteArray()> readingToolAnswer(const RPCCall& call);
    // The reply of a tool that failed with `error`.
    static QByteArray toolErrorResponse(const QJsonValue& id, std::exception_ptr error);
    // The answer to a call the quit ended before it finished.
    static QByteArray stoppedAnswer(const QJsonValue& id);
    QCoro::Task<void> drainCalls();
    static QJsonObject toolAnswer(const QJsonObject& result);
    static QJsonObject toolError(const QString& errorText);
    void stopThread();

    const std::unique_ptr<MCPToolHandler> m_handler;
    const quint16 m_requestedPort;
    const QString m_sessionId;
    const QString m_authToken;
    Limits m_limits;

    mutable QMutex m_stateLock;
    quint16 m_actualPort = 0; // 0 until the listeners are bound

    struct PendingCall {
        RPCCall call;
        TicketPtr ticket;
    };
    // Ends once the database thread has run everything handed to it so far.
    QCoro::Task<void> databaseToolsDone();
    std::deque<PendingCall> m_pendingCalls;
    bool m_draining = false;

    // Keeps the arrival order between the two ways a call is answered, and
    // hands each reply out once.
    mutable QMutex m_sequenceLock;
    int m_callsOnGuiThread = 0; // handed to answerRPCLater by dispatchRPC, not yet answered
    bool m_stopping = false;
    std::vector<TicketPtr> m_calls; // taken, not yet answered

    // Makes the answers of reading tools, two at a time: a burst of large
    // ones is made at the pace of two cores and holds the memory of two.
    QThreadPool m_answerPool;

    std::unique_ptr<QThread> m_thread;
    MCPListener* m_listener = nullptr;
};

} // namespace vantle
