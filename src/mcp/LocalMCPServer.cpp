/*
 * Answers MCP clients' JSON-RPC calls over local HTTP. routeRequest either settles a request with
 * a finished response or yields an RPCCall, which dispatchRPC registers as a ticket and sends
 * straight to the database thread or, through m_pendingCalls and drainCalls, to the GUI thread.
 * Whichever thread ends a call gives the response to finishCall, which lets a ticket be answered
 * once. m_sequenceLock guards the tickets, the stop flag and the count of GUI-thread calls;
 * m_pendingCalls and m_draining have no lock and belong to the GUI thread. Stopping refuses
 * waiting calls, winds down the workers and closes the listener last.
 */
#include "LocalMCPServer.h"

#include "HTTPRequestReader.h"
#include "ListeningSocket.h"
#include "LoopbackGuard.h"
#include "MCPAuthToken.h"
#include "MCPListener.h"
#include "MCPToolHandler.h"
#include "ToolAnswer.h"

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTimer>

#include <openssl/crypto.h>

namespace vantle {

namespace {

const QString kServerName = QStringLiteral("vantle-local");
// JSON-RPC's range for errors of the server's own: stopping, or busy.
constexpr int kStoppedCode = -32000;

QJsonObject jsonError(const char* text) {
    return {{"error", QLatin1StringView(text)}};
}

// The tool a tools/call names; empty for anything else.
QString toolName(const LocalMCPServer::RPCCall& call) {
    if (call.method != u"tools/call")
        return {};
    const QJsonValue name = call.params.value(QLatin1StringView("name"));
    return name.isString() ? name.toString() : QString();
}

// Accept may be sent more than once and may list several types, so each value is searched for the
// type as a substring.
bool acceptsEventStream(const HTTPRequest& request) {
    for (const QString& accept : request.accepts)
        if (accept.contains(u"text/event-stream", Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

LocalMCPServer::LocalMCPServer(std::unique_ptr<MCPToolHandler> handler, quint16 port,
                               std::optional<QString> authToken, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_requestedPort(port), m_sessionId(newUuidString()),
      m_authToken(authToken ? *authToken : MCPAuthToken::loadOrCreateToken()) {
    // At most two threads turn the results of file-reading tools into response bytes, which keeps
    // that work off the GUI and database threads.
    m_answerPool.setMaxThreadCount(2);
    m_answerPool.setObjectName(QStringLiteral("vantle.mcp-answers"));
}

LocalMCPServer::~LocalMCPServer() {
    // Jobs on the database thread and in the pool hold a bare this, so they have to end before the
    // members are destroyed.
    stop();
}

void LocalMCPServer::stopAccepting() {
    // No new connections from here on; one that has not sent a whole
    // request yet has no call to answer and is closed.
    if (m_listener) {
        // The listener lives on its own thread, so the call runs there while this thread waits.
        // Calling from the listener's thread would deadlock.
        MCPListener* listener = m_listener;
        QMetaObject::invokeMethod(
            listener, [listener] { listener->stopAccepting(); }, Qt::BlockingQueuedConnection);
    }
    std::vector<TicketPtr> refused;
    {
        QMutexLocker lock(&m_sequenceLock);
        // Setting the flag and sweeping out the waiting tickets is one locked step. A call is
        // therefore either already running, swept here, or turned away by dispatchRPC or
        // answerRPCLater when it arrives.
        m_stopping = true;
        std::erase_if(m_calls, [&refused](const TicketPtr& ticket) {
            if (ticket->running)
                return false;
            ticket->answered = true;
            refused.push_back(ticket);
            return true;
        });
    }
    // The replies are made outside the lock, so the callbacks do not hold up other threads that
    // need it.
    for (const TicketPtr& ticket : refused)
        ticket->reply(refusal(ticket->id));
}

void LocalMCPServer::stop() {
    stopAccepting();
    // The call running on the database thread ends and answers; the calls
    // queued behind it were refused above and never start.
    m_handler->stopDatabaseThread();
    // Answers being made are finished and handed out; those not begun are
    // answered below as stopped.
    m_answerPool.clear();
    m_answerPool.waitForDone();
    // What still runs waits on the GUI thread for work the quit ends.
    std::vector<TicketPtr> unfinished;
    {
        QMutexLocker lock(&m_sequenceLock);
        // Marking the tickets under the lock makes a finishCall that comes late return without a
        // second reply.
        for (const TicketPtr& ticket : m_calls)
            ticket->answered = true;
        unfinished.swap(m_calls);
    }
    for (const TicketPtr& ticket : unfinished)
        ticket->reply(stoppedAnswer(ticket->id));
    // The listener writes out the answers handed to it before it closes.
    stopThread();
}

// Fits only a call that never started, since its text promises so; stoppedAnswer serves those
// already begun. The status is 200 because the HTTP exchange worked and the failure is told in the
// JSON-RPC error.
QByteArray LocalMCPServer::refusal(const QJsonValue& id) {
    return HTTPResponse::json(
        200, {{"jsonrpc", "2.0"},
              {"id", id},
              {"error", QJsonObject{{"code", kStoppedCode},
                                    {"message", "The server is stopping; the call was not run."}}}});
}

// The id is null because no call is at hand to take one from. Retry-After asks the client to wait
// one second.
QByteArray LocalMCPServer::busyAnswer() {
    return HTTPResponse::json(
        503,
        {{"jsonrpc", "2.0"},
         {"id", QJsonValue::Null},
         {"error", QJsonObject{{"code", kStoppedCode}, {"message", "The server is busy; try again shortly."}}}},
        {{QStringLiteral("Retry-After"), QStringLiteral("1")}});
}

QByteArray LocalMCPServer::badRequestAnswer() {
    return HTTPResponse::json(400, jsonError("Bad request"));
}

LocalMCPServer::CallCounts LocalMCPServer::callCounts() const {
    QMutexLocker lock(&m_sequenceLock);
    CallCounts counts;
    // A ticket leaves m_calls in the same locked step that marks it answered, so the counts cover
    // open calls only.
    for (const TicketPtr& ticket : m_calls)
        ++(ticket->running ? counts.running : counts.waiting);
    return counts;
}

// The caller must hold m_sequenceLock. Registering has to be one step with the caller's check of
// m_stopping, or a stop in between would overlook the ticket.
LocalMCPServer::TicketPtr LocalMCPServer::takeCall(const QJsonValue& id, std::function<void(QByteArray)> reply,
                                                   bool onGuiThread) {
    auto ticket = std::make_shared<Ticket>();
    ticket->id = id;
    ticket->reply = std::move(reply);
    ticket->onGuiThread = onGuiThread;
    m_calls.push_back(ticket);
    return ticket;
}

// Claims a ticket just before its work starts. False means that a stop has already answered it, so
// the caller drops the call without replying.
bool LocalMCPServer::beginCall(const TicketPtr& ticket) {
    QMutexLocker lock(&m_sequenceLock);
    if (ticket->answered || m_stopping)
        return false;
    ticket->running = true;
    return true;
}

// Runs on the GUI thread, the database thread or a pool thread. The first to set answered sends
// the reply; a later one returns without a word.
void LocalMCPServer::finishCall(const TicketPtr& ticket, const QByteArray& response) {
    {
        QMutexLocker lock(&m_sequenceLock);
        if (ticket->answered)
            return;
        ticket->answered = true;
        std::erase(m_calls, ticket);
    }
    ticket->reply(response);
    if (ticket->onGuiThread) {
        // Counted down only after the reply is out: a later call may then
        // take the database thread's way and never overtake this one.
        QMutexLocker lock(&m_sequenceLock);
        --m_callsOnGuiThread;
    }
}

void LocalMCPServer::runOnDatabaseThread(TicketPtr ticket, RPCCall call) {
    m_handler->startDatabaseThread();
    // beginCall is asked inside the job, not when it is queued, so a stop can still refuse a call
    // that waits its turn. The reply is made on the database thread too.
    m_handler->runOnDatabaseThread([this, ticket = std::move(ticket), call = std::move(call)] {
        if (beginCall(ticket))
            finishCall(ticket, answerRPC(call));
    });
}

void LocalMCPServer::stopThread() {
    // The listener has to be deleted on the thread it lives in, whose event loop must still run
    // for that, so this comes before quit. Parts already gone are skipped, which makes a second
    // call harmless.
    if (m_listener) {
        MCPListener* listener = m_listener;
        m_listener = nullptr;
        QMetaObject::invokeMethod(
            listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }
}

void LocalMCPServer::start() {
    if (isRunning())
        return;
    m_handler->startDatabaseThread();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("vantle.mcp-server"));
    m_listener = new MCPListener(this, m_limits);
    // Moved before the thread starts, so that listen below runs on the new thread and not on the
    // caller's.
    m_listener->moveToThread(m_thread.get());
    m_thread->start();

    quint16 port = 0;
    SocketError error;
    MCPListener* listener = m_listener;
    // Capturing port and error by reference works because the blocking call returns only after the
    // lambda has run.
    QMetaObject::invokeMethod(
        listener, [&] { port = listener->listen(m_requestedPort, &error); }, Qt::BlockingQueuedConnection);
    // Port 0 stands for a failure to listen. The thread is taken down before the throw, and
    // m_actualPort stays 0, so start can be tried again.
    if (port == 0) {
        stopThread();
        throw ServerStartError(error.code, error.text);
    }
    QMutexLocker lock(&m_stateLock);
    m_actualPort = port;
}

bool LocalMCPServer::isRunning() const {
    QMutexLocker lock(&m_stateLock);
    return m_actualPort != 0;
}

quint16 LocalMCPServer::actualPort() const {
    QMutexLocker lock(&m_stateLock);
    return m_actualPort;
}

bool LocalMCPServer::isAuthorized(const std::optional<QString>& authorization) const {
    if (!authorization)
        return false;
    const QStringView value = text::trimmedSpacesAndTabs(*authorization);
    // The first blank parts the scheme from the token: "bearer abc" gives "bearer", accepted in
    // any case, and "abc". Further blanks stay in the token, so with two of them " abc" is
    // compared.
    const qsizetype blank = value.indexOf(u' ');
    if (value.isEmpty() || blank < 0)
        return false;
    if (value.first(blank).compare(u"bearer", Qt::CaseInsensitive) != 0)
        return false;
    const QByteArray given = value.sliced(blank + 1).toUtf8();
    const QByteArray expected = m_authToken.toUtf8();
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a token was right. It reads the same number of bytes from both sides, hence the size
    // check first.
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) == 0;
}

// Returns either finished response bytes or an RPCCall still to be run. The loopback guard comes
// first, so a request it refuses learns nothing else, and the body is parsed only after the token
// has been accepted.
LocalMCPServer::Route LocalMCPServer::routeRequest(const HTTPRequest& request, quint16 port) const {
    if (!LoopbackGuard::allows(request, port))
        return HTTPResponse::json(403, jsonError("Forbidden"));
    if (request.transferEncoded)
        return HTTPResponse::json(
            501, jsonError("Transfer-Encoding is not supported; send the body with a Content-Length"));
    // The path still holds the query string, so "/mcp?x=1" is answered 404.
    if (request.path != u"/mcp")
        return HTTPResponse::json(404, jsonError("Not found"));
    if (request.method == u"GET") {
        // A client asking for a server-to-client event stream is told that
        // this endpoint offers none; a plain GET is the health check.
        if (acceptsEventStream(request))
            return HTTPResponse::json(405, jsonError("Method not allowed"));
        return HTTPResponse::json(200, {{"status", "ok"}, {"server", kServerName}});
    }
    if (request.method != u"POST")
        return HTTPResponse::json(405, jsonError("Method not allowed"));
    if (!isAuthorized(request.authorization))
        return HTTPResponse::json(
            401, {{"error", QStringLiteral("Unauthorized \u2014 missing or invalid bearer token")}},
            {{QStringLiteral("WWW-Authenticate"), "Bearer realm=\"" + kServerName + '"'}});

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // A JSON array, and with it a JSON-RPC batch, ends here too. The id is null because none could
    // be read.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return HTTPResponse::json(200,
                                  {{"jsonrpc", "2.0"},
                                   {"id", QJsonValue::Null},
                                   {"error", QJsonObject{{"code", -32700}, {"message", "Parse error"}}}});
    const QJsonObject message = document.object();
    // A message without an id is a notification: it gets 202 with no body and nothing is run. An
    // id present as null still makes a call.
    const auto id = message.constFind(QLatin1StringView("id"));
    if (id == message.constEnd())
        return HTTPResponse::format(202);
    // Values of the wrong type become empty ones: a method that is no string later gets "Method
    // not found", and params that are no object count as no parameters.
    const QJsonValue method = message.value(QLatin1StringView("method"));
    const QJsonValue params = message.value(QLatin1StringView("params"));
    return RPCCall{*id, method.isString() ? method.toString() : QString(),
                   params.isObject() ? params.toObject() : QJsonObject()};
}

QByteArray LocalMCPServer::answerRPC(const RPCCall& call) {
    const RPCReply reply = handleRPC(call.method, call.params, call.id);
    return HTTPResponse::json(200, reply.object, reply.headers);
}

LocalMCPServer::RPCReply LocalMCPServer::handleRPC(const QString& method, const QJsonObject& params,
                                                   const QJsonValue& id) {
    RPCReply reply;
    reply.object = {{"jsonrpc", "2.0"}, {"id", id}};
    if (method == u"initialize") {
        reply.object.insert(
            "result", QJsonObject{{"protocolVersion", "2024-11-05"},
                                  {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
                                  {"serverInfo", QJsonObject{{"name", kServerName}, {"version", "1.0.0"}}}});
        // The id is made once in the constructor, so each client that initialises is given the
        // same one. HTTPRequest does not keep the header, so it is not checked on later calls.
        reply.headers.append({QStringLiteral("Mcp-Session-Id"), m_sessionId});
    } else if (method == u"tools/list") {
        reply.object.insert("result", QJsonObject{{"tools", MCPToolHandler::toolDefinitions()}});
    } else if (method == u"tools/call") {
        const QJsonValue name = params.value(QLatin1StringView("name"));
        const QJsonValue arguments = params.value(QLatin1StringView("arguments"));
        reply.object.insert("result",
                            toolCallResult(name.isString() ? name.toString() : QString(),
                                           arguments.isObject() ? arguments.toObject() : QJsonObject()));
    } else {
        reply.object.insert("error", QJsonObject{{"code", -32601}, {"message", "Method not found"}});
    }
    return reply;
}

// Chooses a call's thread while keeping the order of arrival. As long as one call is open on the
// GUI route, later ones follow it there, even database tools that could otherwise go direct.
void LocalMCPServer::dispatchRPC(RPCCall call, std::function<void(QByteArray)> reply) {
    QMutexLocker lock(&m_sequenceLock);
    if (m_stopping) {
        lock.unlock();
        reply(refusal(call.id));
        return;
    }
    if (m_callsOnGuiThread == 0 && MCPToolHandler::isDatabaseTool(toolName(call))) {
        // Every call before it has been answered or is queued on the same
        // thread ahead of it.
        TicketPtr ticket = takeCall(call.id, std::move(reply), false);
        lock.unlock();
        runOnDatabaseThread(std::move(ticket), std::move(call));
        return;
    }
    // Raised in the same locked step that registers the ticket and lowered in finishCall. With one
    // GUI tool open the count is 1, so a database tool arriving next takes this route as well and
    // makes it 2.
    ++m_callsOnGuiThread;
    TicketPtr ticket = takeCall(call.id, std::move(reply), true);
    lock.unlock();
    // The queued call carries the work to this object's thread, where the pending queue may be
    // touched. A drain already under way picks the new call up by itself.
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call), ticket = std::move(ticket)]() mutable {
            m_pendingCalls.push_back({std::move(call), std::move(ticket)});
            if (!m_draining)
                drainCalls();
        },
        Qt::QueuedConnection);
}

// Must be called on this object's thread, since it touches m_pendingCalls directly. Its ticket is
// not counted in m_callsOnGuiThread, so it does not keep dispatchRPC from the direct way.
void LocalMCPServer::answerRPCLater(RPCCall call, std::function<void(QByteArray)> reply) {
    QMutexLocker lock(&m_sequenceLock);
    if (m_stopping) {
        lock.unlock();
        reply(refusal(call.id));
        return;
    }
    TicketPtr ticket = takeCall(call.id, std::move(reply), false);
    lock.unlock();
    m_pendingCalls.push_back({std::move(call), std::move(ticket)});
    if (!m_draining)
        drainCalls();
}

QCoro::Task<void> LocalMCPServer::drainCalls() {
    m_draining = true;
    // The server may be destroyed while this coroutine is suspended, so self is checked after each
    // co_await before a member is used again.
    const QPointer<LocalMCPServer> self(this);
    // For two database tools, a GUI tool and a database tool, the first two are handed over
    // together, the GUI tool waits for both, and the last is handed over once the GUI tool has
    // been answered.
    while (!m_pendingCalls.empty()) {
        // Database tools in a row go to the database thread together: it
        // runs them back to back, in order, and answers each as it ends,
        // there, so that none waits for the GUI thread.
        while (!m_pendingCalls.empty() &&
               MCPToolHandler::isDatabaseTool(toolName(m_pendingCalls.front().call))) {
            PendingCall pending = std::move(m_pendingCalls.front());
            m_pendingCalls.pop_front();
            runOnDatabaseThread(std::move(pending.ticket), std::move(pending.call));
        }
        if (m_pendingCalls.empty())
            break;
        if (m_pendingCalls.front().call.method == u"tools/call") {
            // A tool on this thread waits for the database tools handed over
            // before it, so it sees what they wrote.
            QCoro::Task<void> earlier = databaseToolsDone();
            co_await earlier;
            if (!self)
                co_return;
        }
        PendingCall pending = std::move(m_pendingCalls.front());
        m_pendingCalls.pop_front();
        // The wait here lasts only until the result is with the answer pool. The next call may
        // start while the response is still being built.
        if (MCPToolHandler::readsFilesOnDatabaseThread(toolName(pending.call))) {
            if (beginCall(pending.ticket)) {
                QCoro::Task<void> handing = answerReadingTool(std::move(pending.ticket), std::move(pending.call));
                co_await handing;
                if (!self)
                    co_return;
            }
        } else if (beginCall(pending.ticket)) {
            QCoro::Task<QByteArray> answering = answerRPCAsync(std::move(pending.call));
            const QByteArray response = co_await answering;
            if (!self)
                co_return;
            finishCall(pending.ticket, response);
        }
        if (!m_pendingCalls.empty()) {
            // One call per turn of the event loop: agents calling at once
            // never hold the GUI thread for more than one call's time.
            QTimer turn;
            turn.setSingleShot(true);
            turn.start(0);
            co_await turn;
            if (!self)
                co_return;
        }
    }
    // The queue was seen empty with no suspension since, so no call can slip in unnoticed before
    // the flag is cleared.
    m_draining = false;
}

// Queues a marker job behind the earlier ones. The database thread runs its jobs in order, so once
// the marker runs they have all ended.
QCoro::Task<void> LocalMCPServer::databaseToolsDone() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    m_handler->startDatabaseThread();
    m_handler->runOnDatabaseThread([promise] { promise->finish(); });
    co_await done;
}

QCoro::Task<QByteArray> LocalMCPServer::answerRPCAsync(RPCCall call) {
    // Only tools can take long enough to need awaiting; the other methods are answered on the
    // spot.
    if (call.method != u"tools/call")
        co_return answerRPC(call);
    const QJsonValue arguments = call.params.value(QLatin1StringView("arguments"));
    QCoro::Task<QJsonObject> calling =
        toolCallResultAsync(toolName(call), arguments.isObject() ? arguments.toObject() : QJsonObject());
    const QJsonObject result = co_await calling;
    const QJsonObject reply{{"jsonrpc", "2.0"}, {"id", call.id}, {"result", result}};
    co_return HTTPResponse::json(200, reply, {});
}

// Works in three steps: the tool runs on the database thread and leaves a function in answer, this
// coroutine resumes, and a pool thread calls that function to build the bytes and reply.
QCoro::Task<void> LocalMCPServer::answerReadingTool(TicketPtr ticket, RPCCall call) {
    const QPointer<LocalMCPServer> self(this);
    // Copied now because call is moved into the job, while the stopped answer below still needs
    // its id.
    const QJsonValue id = call.id;
    const auto answer = std::make_shared<std::function<QByteArray()>>();
    QFuture<void> done = m_handler->startOnDatabaseThread(
        [this, call = std::move(call), answer] { *answer = readingToolAnswer(call); });
    co_await done;
    if (!self)
        co_return;
    // An empty function means that the wait ended without the job having run.
    if (!*answer) {
        finishCall(ticket, stoppedAnswer(id));
        co_return;
    }
    // stop waits for the pool's running jobs, which keeps this valid inside the lambda.
    m_answerPool.start([this, ticket = std::move(ticket), answer] {
        QByteArray response = (*answer)();
        // The note's text goes with the work, before the answer is out.
        *answer = nullptr;
        finishCall(ticket, response);
    });
}

// Does the part that needs the database thread and returns the rest as a function. For read_file
// only the path is settled here and the reading is left for later; other tools run to their end
// and leave just the response to build.
std::function<QByteArray()> LocalMCPServer::readingToolAnswer(const RPCCall& call) {
    const QJsonValue id = call.id;
    const QJsonValue arguments = call.params.value(QLatin1StringView("arguments"));
    try {
        const QJsonObject given = arguments.isObject() ? arguments.toObject() : QJsonObject();
        if (toolName(call) == u"read_file") {
            const QString path = m_handler->fileToRead(given);
            return [id, path] {
                // This runs after the outer try block has been left, so it needs a catch of its
                // own.
                try {
                    return ToolAnswer::response(id, MCPToolHandler::readFileAt(path));
                } catch (...) {
                    return toolErrorResponse(id, std::current_exception());
                }
            };
        }
        const QJsonObject result = m_handler->callToolInOneWrite(toolName(call), given);
        return [id, result] { return ToolAnswer::response(id, result); };
    } catch (...) {
        const QByteArray response = toolErrorResponse(id, std::current_exception());
        return [response] { return response; };
    }
}

// Rethrows the stored exception to sort it by type. Handlers are tried from the top, so an Error
// gives its own description even where it is a std::exception too.
QByteArray LocalMCPServer::toolErrorResponse(const QJsonValue& id, std::exception_ptr error) {
    QString errorText;
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        errorText = failure.description();
    } catch (const std::exception& failure) {
        errorText = QString::fromUtf8(failure.what());
    } catch (...) {
        errorText = QStringLiteral("Unknown error");
    }
    return HTTPResponse::json(200, {{"jsonrpc", "2.0"}, {"id", id}, {"result", toolError(errorText)}});
}

QByteArray LocalMCPServer::stoppedAnswer(const QJsonValue& id) {
    return HTTPResponse::json(
        200, {{"jsonrpc", "2.0"},
              {"id", id},
              {"error", QJsonObject{{"code", kStoppedCode}, {"message", "The server stopped before the call finished."}}}});
}

// The result travels as text inside the JSON, so a client parses it a second time: {"ok":true} is
// sent as the string "{\"ok\":true}".
QJsonObject LocalMCPServer::toolAnswer(const QJsonObject& result) {
    const QString text = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
}

// A tool's failure is a normal result marked isError. The JSON-RPC error member is left to
// protocol faults and to a busy or stopping server.
QJsonObject LocalMCPServer::toolError(const QString& errorText) {
    return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Error: " + errorText}}}},
            {"isError", true}};
}

// The parameters are taken by value because the coroutine may be suspended after the caller's own
// arguments are gone. Exceptions end up as an error result, so awaiting it does not throw them.
QCoro::Task<QJsonObject> LocalMCPServer::toolCallResultAsync(QString name, QJsonObject arguments) {
    QString errorText;
    try {
        QCoro::Task<QJsonObject> calling = m_handler->callToolAsync(name, arguments);
        co_return toolAnswer(co_await calling);
    } catch (const Error& error) {
        errorText = error.description();
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
    } catch (...) {
        errorText = QStringLiteral("Unknown error");
    }
    co_return toolError(errorText);
}

// The blocking counterpart of toolCallResultAsync, used through answerRPC on the database thread.
// Its objects must keep the shape of toolAnswer and toolError, so that a client sees no difference
// between the two routes.
QJsonObject LocalMCPServer::toolCallResult(const QString& name, const QJsonObject& arguments) {
    QString errorText;
    try {
        const QJsonObject result = m_handler->callToolInOneWrite(name, arguments);
        const QString text = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
        return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
    } catch (const Error& error) {
        errorText = error.description();
    } catch (const std::exception& error) {
        errorText = QString::fromUtf8(error.what());
    } catch (...) {
        errorText = QStringLiteral("Unknown error");
    }
    return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Error: " + errorText}}}},
            {"isError", true}};
}

} // namespace vantle
