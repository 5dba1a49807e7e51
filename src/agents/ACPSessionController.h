#pragma once

#include "ACPClient.h"
#include "ACPPermissionRequest.h"
#include "ACPSessionMode.h"
#include "model/Card.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace vantle {

// One coding-agent session on one card: finds Claude Code and its adapter,
// launches the adapter through an ACPClient, opens a session in the chosen
// folder with the local MCP server attached, sends the card as the first
// prompt, and turns what the agent says into a transcript, pending
// permission requests and the current mode. Lives on the GUI thread; every
// outcome shows in phase(). It writes nothing to the board itself.
class ACPSessionController : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { needsAuth, failed, idle, launching, running, waitingForPermission, ready, ended };

        Kind kind = Kind::idle;
        // The line to show for needsAuth and failed; empty otherwise.
        QString message;

        static Phase needsAuth(QString message) { return {Kind::needsAuth, std::move(message)}; }
        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Phase of(Kind kind) { return {kind, {}}; }

        // needsAuth, failed and ended: a run that an ordinary event no longer moves.
        bool isFinal() const {
            return kind == Kind::needsAuth || kind == Kind::failed || kind == Kind::ended;
        }

        bool operator==(const Phase&) const = default;
    };

    struct TranscriptItem {
        struct Kind {
            enum class Case { toolCall, userText, agentText, thought, info };

            Case value = Case::info;
            // The tool call's status; empty for the other cases.
            QString status;

            static Kind toolCall(QString status) { return {Case::toolCall, std::move(status)}; }
            static Kind of(Case value) { return {value, {}}; }

            bool operator==(const Kind&) const = default;
        };

        QString id;
        Kind kind;
        QString text;
        std::optional<QString> detail;

        bool operator==(const TranscriptItem&) const = default;
    };

    static const QString notSetUpMessage;
    static const QString permissionModeKey;
    static const QString interruptedNote;
    // The adapter was started but opened no session in time.
    static const QString noAnswerMessage;
    // It answered `initialize` but opened no session in time.
    static const QString noSessionMessage;
    static const QString unreadableLineMessage;
    // Said when a stopped turn never ended and the session was ended for it.
    static const QString turnNeverEndedNote;
    static const QString turnNeverEndedHeldNote;
    // How long `claude mcp list` may run at a session's start before it is
    // killed with its group.
    static constexpr std::chrono::milliseconds kHealthCheckTimeout{30000};
    // How long the adapter may take to answer each request of the start
    // (initialize, then session/new) before the run fails.
    static constexpr std::chrono::milliseconds kConnectTimeout{30000};
    // How long a turn stopped with Stop may take to end (its session/prompt
    // answered) before the session is ended: until then nothing new is sent,
    // so that what the agent still says for it never joins a new reply.
    static constexpr std::chrono::milliseconds kStoppedTurnWait{10000};

    explicit ACPSessionController(QObject* parent = nullptr);
    // Stops the adapter; its group ends and is reaped in the background.
    ~ACPSessionController() override;

    const Phase& phase() const { return m_phase; }
    const QList<TranscriptItem>& transcript() const { return *m_transcript; }
    // The same list, to read as it changes: a reader that kept a copy would
    // make each change here copy the whole transcript. It stays readable
    // after this controller has gone.
    std::shared_ptr<const QList<TranscriptItem>> liveTranscript() const { return m_transcript; }
    const QList<ACPPermissionRequest>& pendingPermissions() const { return m_pendingPermissions; }
    const QList<ACPSessionMode>& availableModes() const { return m_availableModes; }
    const QString& currentModeId() const { return m_currentModeId; }
    const std::optional<QString>& sessionId() const { return m_sessionId; }
    // The attached client, if any (owned by this controller).
    ACPClient* client() const { return m_client.get(); }
    // The title of the card the last start was for.
    const QString& cardTitle() const { return m_cardTitle; }
    // Launching, running, waiting for permission or ready: the adapter runs.
    bool isUnderWay() const;

    // A turn stopped with Stop has not ended yet: the agent may still speak
    // for it, and a message sent meanwhile waits.
    bool turnEnding() const { return m_stoppedTurn.has_value(); }

    std::optional<ACPPermissionRequest> firstPendingPermission() const;
    // The name of the current mode as the agent reported it, else its id.
    QString currentModeName() const;

    // Starts a run unless one is under way (launching, running, waiting or ready).
    void start(const Card& card, const QString& workspace, const std::optional<QJsonObject>& mcpServer);
    // Ends the run: cancels the turn, stops the adapter, drops pending requests.
    void stop();
    // A follow-up prompt; only while ready, and only when not blank.
    void sendMessage(const QString& message);
    void setMode(const QString& modeId);
    // Answers `request` with `optionId`; drops every pending request with its id.
    void respond(const ACPPermissionRequest& request, const QString& optionId);
    // Interrupts the turn but keeps the session: open requests are answered as
    // cancelled, the turn is cancelled and the agent waits for the next message.
    // Before a session exists (still launching) it ends the run like stop().
    void interrupt();
    void appendItem(TranscriptItem::Kind kind, const QString& text);

    // Whether `message` reports a sign-in problem, and the line shown for it.
    static bool isAuthFailure(const QString& message);
    static QString signInMessage(const QString& message);

    void setHealthCheckTimeoutForTesting(std::chrono::milliseconds timeout) { m_healthCheckTimeout = timeout; }
    void setConnectTimeoutForTesting(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setStoppedTurnWaitForTesting(std::chrono::milliseconds wait) { m_stoppedTurnWait = wait; }

signals:
    void phaseChanged();
    // The transcript changed: once per batch of the agent's updates, at most
    // once a frame while it streams.
    void transcriptChanged();
    void turnEndingChanged();
    // A message that waited for a stopped turn has gone to the agent now.
    void heldMessageSent(const QString& message);
    void pendingPermissionsChanged();
    void availableModesChanged();
    void currentModeIdChanged();

private:
    template <typename T> using Completion = std::function<void(const ACPOutcome<T>&)>;

    // Hands a completion from the client's thread to the GUI thread, where it
    // runs only while this controller lives and that client is still ours.
    template <typename T> Completion<T> onGuiThread(std::function<void(const ACPOutcome<T>&)> handler);
    bool isCurrentClient(quint64 serial) const { return m_client && serial == m_clientSerial; }

    // Fails the run with `silence` unless the request sent now is answered
    // in time; a later call replaces the wait.
    void watchConnecting(const QString& silence);
    void openSession(const QString& workspace, const std::optional<QJsonObject>& mcpServer,
                     const QString& prompt);
    // `boardTools`: the session was given the board's local server.
    void sessionOpened(const ACPClient::NewSession& session, const QString& workspace, const QString& prompt,
                       bool boardTools);
    void checkServerHealth(const QString& workspace);
    // An info note that arrived on its own: held while a turn is under way.
    void addNote(const QString& note);
    void placeHeldNotes();
    void sendPrompt(const QString& text, bool echo);
    void promptAnswered(quint64 turn, const ACPOutcome<QString>& outcome);
    // The turn stopped with Stop has answered (or was given up on): a
    // message held back for it goes now.
    void stoppedTurnClosed();
    // The stopped turn did not end in time: the session ends, and says why.
    void stoppedTurnTimedOut();
    void setStoppedTurn(std::optional<quint64> turn);
    void applyPreferredMode();
    void handleEvent(const ACPEvent& event);
    void handleError(const QString& message);
    void handleProcessExit(const ACPEvent::ProcessExited& exit);
    void handlePermissionRequest(const ACPPermissionRequest& request);
    void appendChunk(const QString& text, TranscriptItem::Kind kind);
    // Where an update goes: the end of the transcript, or, while a stopped
    // turn may still speak, just before the note that closed it.
    qsizetype updatePosition() const;
    void updateToolCall(const ACPEvent::ToolCallUpdate& update);
    // Stops and reaps the client (if any) and forgets the session.
    void dropClient();

    // A streamed update changed the transcript: it is announced once the
    // batch it came in has been applied (or before anything else is).
    void transcriptTouched() { m_transcriptDirty = true; }
    void announceTranscript();

    void setPhase(const Phase& phase);
    void setPendingPermissions(QList<ACPPermissionRequest> requests);

    Phase m_phase;
    QString m_cardTitle;
    std::shared_ptr<QList<TranscriptItem>> m_transcript = std::make_shared<QList<TranscriptItem>>();
    QList<ACPPermissionRequest> m_pendingPermissions;
    QList<ACPSessionMode> m_availableModes;
    QString m_currentModeId;
    std::unique_ptr<ACPClient> m_client;
    std::optional<QString> m_sessionId;
    qint64 m_itemCounter = 0;
    // Counts the clients made; a reply is for the current one only.
    quint64 m_clientSerial = 0;
    // Counts the waits for the start's answers; only the latest one counts.
    quint64 m_connectWait = 0;
    // Counts the prompts sent; only the latest one's answer ends a turn.
    quint64 m_promptSerial = 0;
    // Whether the latest prompt still waits for its answer.
    bool m_promptOpen = false;
    // A turn stopped with Stop whose answer has not come: the agent may still
    // send updates for it, which stay before its note (`m_stoppedNoteId`).
    std::optional<quint64> m_stoppedTurn;
    QString m_stoppedNoteId;
    // A message sent meanwhile, held until the stopped turn has answered, so
    // that the stopped turn's late updates never mix into its reply. It is
    // not in the transcript until it goes.
    std::optional<QString> m_heldPrompt;
    QStringList m_heldNotes;
    bool m_transcriptDirty = false;
    std::chrono::milliseconds m_healthCheckTimeout = kHealthCheckTimeout;
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    std::chrono::milliseconds m_stoppedTurnWait = kStoppedTurnWait;
};

// The entry of the local MCP server ("vantle-local") for a session's
// "mcpServers", with its bearer header.
QJsonObject localMCPServerEntry(quint16 port, const QString& token);

} // namespace vantle
