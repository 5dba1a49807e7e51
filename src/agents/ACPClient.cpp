#include "ACPClient.h"

#include "ACPConnection.h"
#include "AdapterStops.h"
#include "ACPMessages.h"
#include "HarnessDetector.h"

#include <QFileInfo>
#include <QMutex>
#include <QPointer>

#include <csignal>
#include <optional>
#include <vector>

namespace vantle {

// An event for `onEvent`, or work handed over by guiPoster().
struct ACPClient::Delivery {
    std::optional<ACPEvent> event;
    std::function<void()> work;
};

struct ACPClient::EventLink {
    QMutex mutex;
    ACPClient* client = nullptr;
    // What waits for the GUI thread, in the order it was handed over.
    std::vector<Delivery> inbox;
    // A drain is asked for (or timed) and has not taken the inbox yet.
    bool drainAsked = false;
};

namespace {

// Joins `next` to `last` when both are text of the same kind (a reply's or
// a thought's), as its owner would join them; returns whether it did.
bool joinText(ACPEvent& last, const ACPEvent& next) {
    if (auto* text = std::get_if<ACPEvent::AgentText>(&last.payload)) {
        if (const auto* more = next.as<ACPEvent::AgentText>()) {
            text->text += more->text;
            return true;
        }
    } else if (auto* thought = std::get_if<ACPEvent::AgentThought>(&last.payload)) {
        if (const auto* more = next.as<ACPEvent::AgentThought>()) {
            thought->text += more->text;
            return true;
        }
    }
    return false;
}

} // namespace

void ACPClient::handOver(const std::shared_ptr<EventLink>& link, Delivery delivery) {
    QMutexLocker locker(&link->mutex);
    ACPClient* client = link->client;
    if (!client)
        return;
    // Chunks that wait together reach the GUI thread as one: a burst of a
    // hundred thousand costs it one update, not one each. (A drain is asked
    // for while anything waits.)
    if (delivery.event && !link->inbox.empty() && link->inbox.back().event &&
        joinText(*link->inbox.back().event, *delivery.event))
        return;
    link->inbox.push_back(std::move(delivery));
    if (std::exchange(link->drainAsked, true))
        return;
    // A queued call to a client deleted before it runs is dropped with it.
    QMetaObject::invokeMethod(client, [client] { client->drain(); }, Qt::QueuedConnection);
}

ACPClient::ACPClient(const QString& executablePath, EventHandler onEvent, QObject* parent)
    : QObject(parent), m_executablePath(executablePath), m_onEvent(std::move(onEvent)),
      m_link(std::make_shared<EventLink>()), m_thread(new QThread) {
    m_link->client = this;
    m_connection = new ACPConnection(executablePath, adapterEnvironment(executablePath),
                                     [link = m_link](ACPEvent event) {
                                         // Runs on the client's thread.
                                         handOver(link, Delivery{std::move(event), {}});
                                     });
    m_nextBatch.setSingleShot(true);
    connect(&m_nextBatch, &QTimer::timeout, this, &ACPClient::drain);
    m_thread->setObjectName(QStringLiteral("vantle.acp-client"));
    m_connection->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    m_thread->start();
}

ACPClient::~ACPClient() {
    m_stopped = true;
    {
        QMutexLocker locker(&m_link->mutex);
        m_link->client = nullptr;
    }
    m_connection->markStopping();
    ACPConnection* connection = m_connection;
    QThread* thread = m_thread;
    // The grace period and the reaping block the client's thread only.
    QMetaObject::invokeMethod(
        connection,
        [connection, thread] {
            connection->shutdown(kStopGraceMs);
            thread->quit();
        },
        Qt::QueuedConnection);
    AdapterStops::adopt(thread);
}

QProcessEnvironment ACPClient::adapterEnvironment(const QString& executablePath) {
    return HarnessDetector::childEnvironment({QFileInfo(executablePath).path()});
}

void ACPClient::start() {
    // A write to a pipe whose reader is gone must fail, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    ACPConnection* connection = m_connection;
    post([connection] { connection->launch(); });
}

void ACPClient::stop() {
    m_stopped = true;
    m_connection->markStopping();
    ACPConnection* connection = m_connection;
    post([connection] { connection->stop(kStopGraceMs); });
}

qint64 ACPClient::processId() const { return m_connection->processId(); }

void ACPClient::post(std::function<void()> work) {
    QMetaObject::invokeMethod(m_connection, std::move(work), Qt::QueuedConnection);
}

QString ACPClient::firstUnreadableLine() const { return m_connection->firstUnreadableLine(); }

ACPClient::GuiPoster ACPClient::guiPoster() const {
    return [link = m_link](std::function<void()> work) { handOver(link, Delivery{std::nullopt, std::move(work)}); };
}

void ACPClient::drain() {
    // At most once a frame: however fast the adapter writes, the GUI thread
    // takes its updates as one batch per frame.
    // One reading of the clock: a second one, later on a busy machine, could
    // be past the frame, and a timer refused for a negative wait would leave
    // the batch waiting for a next message that may never come.
    const qint64 since = m_sinceBatch.isValid() ? m_sinceBatch.elapsed() : kFrameMs;
    if (since < kFrameMs) {
        if (!m_nextBatch.isActive())
            m_nextBatch.start(int(kFrameMs - since));
        return;
    }
    std::vector<Delivery> batch;
    {
        QMutexLocker locker(&m_link->mutex);
        batch.swap(m_link->inbox);
        m_link->drainAsked = false;
    }
    m_sinceBatch.start();
    // A handler may end this client (its exit event does): nothing of it is
    // touched after that.
    QPointer<ACPClient> self(this);
    for (Delivery& delivery : batch) {
        try {
            if (delivery.work)
                delivery.work();
            else if (!m_stopped && m_onEvent)
                m_onEvent(*delivery.event);
        } catch (...) {
        }
        if (!self)
            return;
    }
    if (!batch.empty())
        emit batchDelivered();
}

void ACPClient::sendRequest(const QString& method, const QJsonObject& params, Completion completion) {
    ACPConnection* connection = m_connection;
    post([connection, method, params, completion = std::move(completion)]() mutable {
        connection->sendRequest(method, params, std::move(completion));
    });
}

void ACPClient::write(const QJsonObject& message) {
    ACPConnection* connection = m_connection;
    post([connection, message] { connection->write(message); });
}

void ACPClient::initialize(Completion completion) {
    sendRequest(QStringLiteral("initialize"), ACPMessages::initializeParams(), std::move(completion));
}

namespace {

// A completion for the raw reply that hands errors through unchanged and
// reads a successful result with `read`.
template <typename T, typename Read>
ACPClient::Completion readingResult(std::function<void(const ACPOutcome<T>&)> completion, Read read) {
    return [completion = std::move(completion), read](const ACPOutcome<QJsonObject>& outcome) {
        if (!completion)
            return;
        if (!outcome.isSuccess())
            return completion(outcome.error());
        completion(read(outcome.value()));
    };
}

} // namespace

void ACPClient::newSession(const QString& cwd, const QJsonArray& mcpServers,
                           std::function<void(const ACPOutcome<NewSession>&)> completion) {
    sendRequest(QStringLiteral("session/new"), ACPMessages::newSessionParams(cwd, mcpServers),
                readingResult(std::move(completion), [](const QJsonObject& result) -> ACPOutcome<NewSession> {
                    const QJsonValue sessionId = result.value(QStringLiteral("sessionId"));
                    if (!sessionId.isString())
                        return ACPError::malformedReply(QStringLiteral("session/new missing sessionId"));
                    return NewSession{sessionId.toString(), ACPMessages::parseModes(result)};
                }));
}

void ACPClient::prompt(const QString& sessionId, const QString& text,
                       std::function<void(const ACPOutcome<QString>&)> completion) {
    sendRequest(QStringLiteral("session/prompt"), ACPMessages::promptParams(sessionId, text),
                readingResult(std::move(completion), [](const QJsonObject& result) -> ACPOutcome<QString> {
                    return ACPMessages::stopReason(result);
                }));
}

void ACPClient::setMode(const QString& sessionId, const QString& modeId, std::function<void(bool)> completion) {
    sendRequest(QStringLiteral("session/set_mode"), ACPMessages::setModeParams(sessionId, modeId),
                [completion = std::move(completion)](const ACPOutcome<QJsonObject>& outcome) {
                    if (completion)
                        completion(outcome.isSuccess());
                });
}

void ACPClient::cancel(const QString& sessionId) { write(ACPMessages::cancelNotification(sessionId)); }

void ACPClient::respondToPermission(qint64 requestId, const QString& optionId) {
    write(ACPMessages::permissionSelected(requestId, optionId));
}

void ACPClient::cancelPermission(qint64 requestId) { write(ACPMessages::permissionCancelled(requestId)); }

bool ACPClient::failedByExit(const ACPError& error) {
    return error == ACPError::agentError(ACPConnection::endedUnexpectedlyMessage);
}

QJsonObject ACPClient::httpMCPServer(const QString& name, const QString& url,
                                     const std::optional<QString>& bearerToken) {
    return ACPMessages::httpMCPServer(name, url, bearerToken);
}

} // namespace vantle
