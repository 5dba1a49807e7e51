#pragma once

#include "ACPError.h"
#include "ACPEvent.h"
#include "ACPOutcome.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace vantle {

// The adapter process and its pipes, on the client's own thread: framing of
// newline-delimited JSON, the table of pending requests, the standard-error
// tail, dispatch of incoming messages, exit and stop. ACPClient is its face
// on the GUI thread; apart from markStopping() and processId(), every member
// runs on this object's thread.
class ACPConnection : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const ACPOutcome<QJsonObject>&)>;
    // Receives each event on this thread; hands it on to the GUI thread.
    using EventSink = std::function<void(ACPEvent)>;

    static constexpr int kStderrTailLength = 4000;
    // What every pending request fails with when the adapter exits by itself.
    static const QString endedUnexpectedlyMessage;
    // The longest line kept while it waits for its line feed: the rest of a
    // longer one is dropped unread, so garbage never grows memory.
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;
    // How much of an unreadable line is kept to be shown.
    static constexpr int kShownLineLength = 80;
    // How long what an adapter that ended by itself left running has after
    // SIGTERM before SIGKILL.
    static constexpr int kLeftoverGraceMs = 2000;

    ACPConnection(QString program, QProcessEnvironment environment, EventSink sink);
    ~ACPConnection() override;

    // Starts the adapter without waiting for it: what is written meanwhile
    // waits in the pipe. A start that fails fails every request, those sent
    // before included, with processFailedToStart.
    void launch();
    void sendRequest(const QString& method, const QJsonObject& params, Completion completion);
    // Writes one message as one line; nothing when the adapter is not running.
    void write(const QJsonObject& message);
    // Ends the run: no more events, pending requests fail with "Session
    // ended.", and the adapter's group gets SIGTERM, then SIGKILL after
    // `graceMs`.
    void stop(int graceMs);
    // Stops (if not yet) and waits until the adapter has been reaped.
    void shutdown(int graceMs);

    // Any thread: drop whatever the adapter says from now on.
    void markStopping() { m_stopping.store(true); }
    qint64 processId() const { return m_pid.load(); }
    // Any thread: the first line the adapter wrote that was no message for
    // this client (not JSON, not an object, a reply to no request, too long),
    // shortened for showing; empty while there was none.
    QString firstUnreadableLine() const;

private:
    void readStandardOutput();
    void readStandardError();
    void handleChunk(const QByteArray& chunk);
    void flushLastLine();
    void handleLine(const QByteArray& line);
    void handleMessage(const QJsonObject& message, const QByteArray& line);
    void noteUnreadable(const QByteArray& line);
    // `crashed`: ended by a signal, whose number `exitCode` then is.
    void handleFinished(int exitCode, bool crashed);
    void failAllPending(const ACPError& error);
    void noteStarted(qint64 pid);
    void startFailed();
    // Sends `signal` to the adapter's group once its child leads one.
    void signalGroup(int signal, int killAfterMs);
    void emitEvent(ACPEvent event);

    const QString m_program;
    const QProcessEnvironment m_environment;
    const EventSink m_sink;

    QProcess* m_process = nullptr;
    bool m_didStart = false;
    bool m_stopped = false;
    // Why requests now fail at once; none while the adapter may still answer.
    std::optional<ACPError> m_endedError;
    qint64 m_nextRequestId = 1;
    std::map<qint64, Completion> m_pending;
    QByteArray m_stdoutBuffer;
    // A line over kMaxLineBytes is being skipped up to its line feed.
    bool m_skippingLine = false;
    QString m_stderrTail;
    QStringDecoder m_stderrDecoder{QStringDecoder::Utf8};
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_pid{0};
    mutable QMutex m_unreadableLock;
    QString m_firstUnreadable;
};

} // namespace vantle
