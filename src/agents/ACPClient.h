#pragma once

#include "ACPError.h"
#include "ACPEvent.h"
#include "ACPOutcome.h"
#include "ACPSessionMode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class ACPConnection;

// Runs one Agent Client Protocol adapter as a child process (in a process
// group of its own) and speaks newline-delimited JSON-RPC 2.0 with it over
// its standard input and output. Made, started and stopped on the GUI
// thread. The pipes, the request table and every completion live on the
// client's own thread ("vantle.acp-client"): a completion that touches GUI
// state must hop there itself. Events reach `onEvent` on the GUI thread, in
// order, and never after stop(); what arrives while the GUI thread is busy
// reaches it as one batch, at most once a frame (batchDelivered() follows
// each batch), message or thought chunks that follow one another in it
// joined into one event. Destroying the client (on the GUI thread,
// also from inside its own event handler) stops the adapter's group and
// returns at once: the stop and the reaping finish on the client's thread
// (AdapterStops waits for them at quit).
class ACPClient : public QObject {
    Q_OBJECT
public:
    using SessionMode = ACPSessionMode;
    using EventHandler = std::function<void(const ACPEvent&)>;
    using Completion = std::function<void(const ACPOutcome<QJsonObject>&)>;
    // Hands work to the GUI thread, in order with the events: from any thread.
    using GuiPoster = std::function<void(std::function<void()>)>;

    struct NewSession {
        QString sessionId;
        QList<SessionMode> modes;
    };

    // The shortest time between two batches of events: one frame.
    static constexpr int kFrameMs = 16;
    // How long a stopped adapter's group may take to end after SIGTERM
    // before it is killed.
    static constexpr int kStopGraceMs = 2000;

    ACPClient(const QString& executablePath, EventHandler onEvent, QObject* parent = nullptr);
    ~ACPClient() override;

    // Launches the adapter on the client's thread and returns at once. A
    // launch that fails fails every request (processFailedToStart).
    void start();
    // Ends the run: pending requests fail with "Session ended.", no event
    // follows, the adapter's group is terminated. Safe at any time.
    void stop();

    // Sends a request; the completion runs on the client's thread.
    void sendRequest(const QString& method, const QJsonObject& params, Completion completion);
    // Writes a ready-made message as one line, after everything sent before.
    void write(const QJsonObject& message);

    void initialize(Completion completion);
    void newSession(const QString& cwd, const QJsonArray& mcpServers,
                    std::function<void(const ACPOutcome<NewSession>&)> completion);
    // The completion gets the stop reason ("end_turn", "cancelled", ...).
    void prompt(const QString& sessionId, const QString& text,
                std::function<void(const ACPOutcome<QString>&)> completion);
    // The completion, when given, learns whether the adapter accepted.
    void setMode(const QString& sessionId, const QString& modeId, std::function<void(bool)> completion = {});
    void cancel(const QString& sessionId);
    void respondToPermission(qint64 requestId, const QString& optionId);
    // Answers a permission request that the user left open as cancelled.
    void cancelPermission(qint64 requestId);

    // Whether a request failed because the adapter exited by itself; its
    // processExited event follows.
    static bool failedByExit(const ACPError& error);

    static QJsonObject httpMCPServer(const QString& name, const QString& url,
                                     const std::optional<QString>& bearerToken);

    // The environment the adapter gets: ours with PATH rebuilt around the
    // adapter's own folder.
    static QProcessEnvironment adapterEnvironment(const QString& executablePath);

    const QString& executablePath() const { return m_executablePath; }
    // The adapter's process id once started (it leads its own group), else 0.
    qint64 processId() const;
    // The first line the adapter wrote that was no message for this client,
    // shortened for showing; empty while there was none. Any thread.
    QString firstUnreadableLine() const;

    // Runs work on the GUI thread after every event that reached this client
    // before it was handed over (a completion hands its outcome over this
    // way, so that a reply never overtakes the updates sent before it).
    // Work handed over after the client is gone is dropped.
    GuiPoster guiPoster() const;

signals:
    // A batch of events (and work handed over) has been delivered.
    void batchDelivered();

private:
    void post(std::function<void()> work);
    // Delivers what the client's thread handed over since the last batch.
    void drain();

    // The connection's way back to the client, cut when the client goes.
    struct EventLink;
    struct Delivery;
    static void handOver(const std::shared_ptr<EventLink>& link, Delivery delivery);

    const QString m_executablePath;
    const EventHandler m_onEvent;
    const std::shared_ptr<EventLink> m_link;
    // Handed over to AdapterStops when the client goes.
    QThread* m_thread = nullptr;
    ACPConnection* m_connection = nullptr;
    bool m_stopped = false;
    QElapsedTimer m_sinceBatch;
    QTimer m_nextBatch;
};

} // namespace vantle
