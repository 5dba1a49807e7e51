/*
 * Drives one agent run as a state machine on the GUI thread. Control goes from start() through
 * initialize, session/new and the first prompt, each step sent from the reply to the one before;
 * after that the run alternates between a turn and the ready phase. Replies pass through
 * onGuiThread() and agent updates through handleEvent(), and both end in the same transcript,
 * pending list and phase. Three counters (client, connect wait, prompt) let late replies and
 * timers recognise that they are out of date. Streamed changes only mark the transcript dirty, so
 * other signals such as a phase change must first go through announceTranscript().
 */
#include "ACPSessionController.h"

#include "ClaudeAllowRules.h"
#include "HarnessDefinition.h"
#include "HarnessDetector.h"
#include "LocalServerRegistration.h"
#include "PermissionPolicy.h"
#include "ServerCheckRun.h"
#include "TaskPrompt.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTimer>


namespace vantle {

namespace {

using Kind = ACPSessionController::Phase::Kind;
using ItemKind = ACPSessionController::TranscriptItem::Kind;

// Used when no mode is stored in the settings, both at construction and when a session opens.
const QString kDefaultMode = QStringLiteral("acceptEdits");
// Keeps tool items apart from the counted "item-N" ones, so updateToolCall() can find a call's row
// from the agent's own id: call "7" becomes "tool-7".
const QString kToolItemPrefix = QStringLiteral("tool-");

bool kindIsUnderWay(Kind kind) {
    return kind == Kind::launching || kind == Kind::running || kind == Kind::waitingForPermission ||
           kind == Kind::ready;
}

// The line of the adapter's last words that says what went wrong: most
// often the last one. Node ends the report of an uncaught error with its
// own version, after the error's stack; there it is the line the stack
// follows.
QString whatWentWrong(const QString& tail) {
    const QStringList lines = tail.split(QLatin1Char('\n'));
    qsizetype last = lines.size() - 1;
    // Skips blank lines at the end; if nothing but blanks is left, `last` reaches -1 and the
    // result is empty.
    while (last >= 0 && text::trimmed(lines[last]).isEmpty())
        --last;
    if (last < 0)
        return {};
    if (lines[last].startsWith(QLatin1String("Node.js v"))) {
        // For "Error: x", "    at f", "", "Node.js v…", `last` is 3 and the loop matches at i = 1,
        // so the result is "Error: x". It starts at 1 because it reads the line before. Without a
        // stack line the version line itself is returned below.
        for (qsizetype i = 1; i < last; ++i) {
            if (lines[i].startsWith(QLatin1String("    at ")) && !text::trimmed(lines[i - 1]).isEmpty())
                return text::trimmed(lines[i - 1]);
        }
    }
    return text::trimmed(lines[last]);
}

} // namespace

const QString ACPSessionController::notSetUpMessage =
    QStringLiteral("Claude Code isn't set up on this computer.");
const QString ACPSessionController::permissionModeKey = QStringLiteral("acp.permissionMode");
const QString ACPSessionController::interruptedNote =
    QStringLiteral("Stopped. The session is still open \u2014 type to continue.");
const QString ACPSessionController::noAnswerMessage =
    QStringLiteral("Claude Code's adapter didn't answer within 30 seconds.");
const QString ACPSessionController::noSessionMessage =
    QStringLiteral("Claude Code's adapter started but didn't open a session within 30 seconds.");
const QString ACPSessionController::unreadableLineMessage =
    QStringLiteral("Claude Code's adapter didn't answer within 30 seconds. The first line it sent that "
                   "couldn't be read: ");
const QString ACPSessionController::turnNeverEndedNote =
    QStringLiteral("Claude didn't finish the stopped turn within 10 seconds, so the session was ended. "
                   "Start a new session to keep going.");
const QString ACPSessionController::turnNeverEndedHeldNote =
    QStringLiteral("Claude didn't finish the stopped turn within 10 seconds, so the session was ended and "
                   "your message wasn't sent; it's still in the message field. Start a new session to keep going.");

// The stored mode is shown before any session exists; sessionOpened() later asks the agent for it
// through applyPreferredMode().
ACPSessionController::ACPSessionController(QObject* parent)
    : QObject(parent),
      m_currentModeId(Defaults::standard().string(permissionModeKey).value_or(kDefaultMode)) {}

ACPSessionController::~ACPSessionController() = default;

bool ACPSessionController::isUnderWay() const { return kindIsUnderWay(m_phase.kind); }

std::optional<ACPPermissionRequest> ACPSessionController::firstPendingPermission() const {
    if (m_pendingPermissions.isEmpty())
        return std::nullopt;
    return m_pendingPermissions.first();
}

QString ACPSessionController::currentModeName() const {
    for (const ACPSessionMode& mode : m_availableModes) {
        if (mode.id == m_currentModeId)
            return mode.name;
    }
    return m_currentModeId;
}

template <typename T>
ACPSessionController::Completion<T>
ACPSessionController::onGuiThread(std::function<void(const ACPOutcome<T>&)> handler) {
    // Needs a live m_client. The returned closure may run away from the GUI thread, so it touches
    // neither `this` nor the client: it carries a guarded pointer, the client's serial and a copy
    // of the poster, and looks at the controller only inside the posted call.
    QPointer<ACPSessionController> self(this);
    const quint64 serial = m_clientSerial;
    // Through the client's own hand-over: the reply comes after every update
    // the agent sent before it.
    const ACPClient::GuiPoster post = m_client->guiPoster();
    return [self, serial, post, handler = std::move(handler)](const ACPOutcome<T>& outcome) {
        post([self, serial, handler, outcome] {
            // Drops the reply when the controller has gone, when its client was dropped, or when a
            // newer client has taken its place. Handlers can therefore use `this` and m_client
            // freely.
            if (!self || !self->isCurrentClient(serial))
                return;
            // The adapter's exit says more than the failure of its requests:
            // its event follows.
            if (!outcome.isSuccess() && ACPClient::failedByExit(outcome.error()))
                return;
            // An exception from a handler ends here instead of passing into the code that runs the
            // posted call.
            try {
                handler(outcome);
            } catch (...) {
            }
        });
    };
}

void ACPSessionController::start(const Card& card, const QString& workspace,
                                 const std::optional<QJsonObject>& mcpServer) {
    if (isUnderWay())
        return;
    m_cardTitle = card.title;
    const HarnessStatus status = HarnessDetector::current().status(HarnessDefinition::claudeCode());
    if (status.kind != HarnessStatus::Kind::ready) {
        setPhase(Phase::failed(notSetUpMessage));
        return;
    }

    // A run that failed or lost its sign-in may still have its adapter running.
    dropClient();
    // The list is cleared in place, not replaced, because liveTranscript() has handed out pointers
    // to this same object. The signal follows at once, so no change is left to announce.
    m_transcript->clear();
    m_transcriptDirty = false;
    emit transcriptChanged();
    setPendingPermissions({});
    setPhase(Phase::of(Kind::launching));

    // Raised before any request or timer is made, so that they capture the new client's number and
    // anything left from the previous run carries a lower one.
    ++m_clientSerial;
    m_client = std::make_unique<ACPClient>(status.adapterPath,
                                           [this](const ACPEvent& event) { handleEvent(event); });
    connect(m_client.get(), &ACPClient::batchDelivered, this, &ACPSessionController::announceTranscript);
    // A launch that fails fails the first request, which says so.
    m_client->start();
    watchConnecting(noAnswerMessage);

    // The prompt is built now and carried by value through the replies, so later edits of the card
    // don't change what this run sends.
    const QString prompt = buildTaskPrompt(card);
    m_client->initialize(onGuiThread<QJsonObject>(
        [this, workspace, mcpServer, prompt](const ACPOutcome<QJsonObject>& outcome) {
            if (!outcome.isSuccess())
                return handleError(outcome.error().description());
            // The adapter is alive: session/new has a wait of its own.
            watchConnecting(noSessionMessage);
            openSession(workspace, mcpServer, prompt);
        }));
}

void ACPSessionController::watchConnecting(const QString& silence) {
    // Each call makes the earlier timer void. If initialize is answered after 29 s, the second
    // call raises the number from 1 to 2; the first timer fires at 30 s, sees 1 against 2 and
    // returns, and session/new still has its full 30 s.
    const quint64 wait = ++m_connectWait;
    QTimer::singleShot(m_connectTimeout, this, [this, silence, wait, serial = m_clientSerial] {
        if (wait != m_connectWait || !isCurrentClient(serial) || m_sessionId || m_phase.kind != Kind::launching)
            return;
        // Must be read before dropClient() destroys the client that holds it. When there is such a
        // line it is reported instead of the plain silence message, whichever of the two requests
        // was waiting.
        const QString unreadable = m_client->firstUnreadableLine();
        // An adapter that never answered is not left running.
        m_client->stop();
        // Dropped before the phase changes, so those who react to the failure find no client, and
        // a late reply can no longer move the run.
        dropClient();
        handleError(unreadable.isEmpty() ? silence : unreadableLineMessage + unreadable);
    });
}

void ACPSessionController::openSession(const QString& workspace, const std::optional<QJsonObject>& mcpServer,
                                       const QString& prompt) {
    QJsonArray servers;
    if (mcpServer)
        servers.append(*mcpServer);
    const bool boardTools = !servers.isEmpty();
    m_client->newSession(workspace, servers,
                         onGuiThread<ACPClient::NewSession>(
                             [this, workspace, prompt, boardTools](const ACPOutcome<ACPClient::NewSession>& outcome) {
                                 if (!outcome.isSuccess())
                                     return handleError(outcome.error().description());
                                 sessionOpened(outcome.value(), workspace, prompt, boardTools);
                             }));
}

void ACPSessionController::sessionOpened(const ACPClient::NewSession& session, const QString& workspace,
                                         const QString& prompt, bool boardTools) {
    // The order matters from here on. Storing the id makes the connect timer harmless and lets
    // setMode() reach the agent; the modes must be known before the preferred one is looked up;
    // and the mode must be applied before its name is written into the note below.
    m_sessionId = session.sessionId;
    m_availableModes = session.modes;
    emit availableModesChanged();
    applyPreferredMode();
    // Without the board's server there are no board actions to promise;
    // the panel says why it is missing.
    if (boardTools)
        appendItem(ItemKind::of(ItemKind::Case::info),
                   QStringLiteral("Board actions run without asking. Anything else follows the ") +
                       currentModeName() + QStringLiteral(" setting."));
    if (const auto note = ClaudeAllowRules::permissionNote(ClaudeAllowRules::home()))
        appendItem(ItemKind::of(ItemKind::Case::info), *note);
    checkServerHealth(workspace);
    // Not echoed: the card's prompt goes to the agent without appearing as something the user
    // typed.
    sendPrompt(prompt, false);
}

void ACPSessionController::checkServerHealth(const QString& workspace) {
    // A child of this controller, so that a list still running ends with it.
    auto* check = new ServerCheckRun(m_healthCheckTimeout, this);
    connect(check, &ServerCheckRun::noteReady, this, [this, serial = m_clientSerial](const QString& note) {
        // The note is about this run's folder.
        if (isCurrentClient(serial) && isUnderWay())
            addNote(note);
    });
    check->start(workspace);
}

void ACPSessionController::addNote(const QString& note) {
    // Placed between turns: a turn's reply stays one item.
    if (m_promptOpen || m_stoppedTurn)
        m_heldNotes.append(note);
    else
        appendItem(ItemKind::of(ItemKind::Case::info), note);
}

void ACPSessionController::placeHeldNotes() {
    // The list is emptied before the first append, because each append emits a signal and a
    // listener might add or clear notes while the loop runs.
    for (const QString& note : std::exchange(m_heldNotes, {}))
        appendItem(ItemKind::of(ItemKind::Case::info), note);
}

void ACPSessionController::applyPreferredMode() {
    // If the agent doesn't offer the stored mode, nothing is sent and the stored preference is
    // left as it is.
    const QString preferred = Defaults::standard().string(permissionModeKey).value_or(kDefaultMode);
    for (const ACPSessionMode& mode : m_availableModes) {
        if (mode.id == preferred)
            return setMode(preferred);
    }
}

void ACPSessionController::sendPrompt(const QString& text, bool echo) {
    if (!m_client || !m_sessionId)
        return;
    if (echo)
        appendItem(ItemKind::of(ItemKind::Case::userText), text);
    setPhase(Phase::of(Kind::running));
    // The number travels with the request, so that promptAnswered() can tell which turn an answer
    // closes. It keeps counting across clients, so no two turns share one.
    const quint64 turn = ++m_promptSerial;
    m_promptOpen = true;
    m_client->prompt(*m_sessionId, text, onGuiThread<QString>([this, turn](const ACPOutcome<QString>& outcome) {
        promptAnswered(turn, outcome);
    }));
}

void ACPSessionController::promptAnswered(quint64 turn, const ACPOutcome<QString>& outcome) {
    // The stopped turn's answer (whatever it says) only closes that turn.
    if (m_stoppedTurn && turn == *m_stoppedTurn)
        return stoppedTurnClosed();
    if (turn != m_promptSerial)
        return;
    m_promptOpen = false;
    if (!outcome.isSuccess())
        return handleError(outcome.error().description());
    placeHeldNotes();
    if (outcome.value() == QLatin1String("refusal"))
        appendItem(ItemKind::of(ItemKind::Case::info), QStringLiteral("The agent declined that request."));
    // A final phase can be reached while the client is still attached, as handleError() doesn't
    // drop it. An answer arriving then must not make the run look ready again.
    if (!m_phase.isFinal())
        setPhase(Phase::of(Kind::ready));
}

void ACPSessionController::stoppedTurnClosed() {
    // Cleared first, so that the held prompt and its reply go to the end of the transcript and not
    // before the old note.
    setStoppedTurn(std::nullopt);
    // Clearing the turn emits a signal, and a listener may send a message right then. In that case
    // a new turn is already open and the notes wait for its end.
    if (!m_promptOpen)
        placeHeldNotes();
    // Taken out before it is sent, so it can go only once. The phase has been running since
    // sendMessage() held it.
    if (const std::optional<QString> held = std::exchange(m_heldPrompt, std::nullopt)) {
        sendPrompt(*held, true);
        emit heldMessageSent(*held);
    }
}

void ACPSessionController::stoppedTurnTimedOut() {
    // Read before stop(), which forgets the held message through dropClient().
    const bool held = m_heldPrompt.has_value();
    stop();
    appendItem(ItemKind::of(ItemKind::Case::info), held ? turnNeverEndedHeldNote : turnNeverEndedNote);
}

void ACPSessionController::setStoppedTurn(std::optional<quint64> turn) {
    // Runs even when the turn is already none, so no note id outlives its turn.
    if (!turn)
        m_stoppedNoteId.clear();
    if (m_stoppedTurn == turn)
        return;
    m_stoppedTurn = turn;
    emit turnEndingChanged();
}

void ACPSessionController::sendMessage(const QString& message) {
    const QString trimmed = text::trimmed(message);
    // Holding a message also sets the phase to running, so this test refuses a second message that
    // would overwrite the held one.
    if (trimmed.isEmpty() || m_phase.kind != Kind::ready)
        return;
    if (!m_stoppedTurn)
        return sendPrompt(trimmed, true);
    // Updates carry no turn: until the stopped turn has answered, whatever
    // the agent sends belongs to it, so the new prompt waits, unsent and so
    // not shown as sent.
    setPhase(Phase::of(Kind::running));
    m_heldPrompt = trimmed;
}

void ACPSessionController::setMode(const QString& modeId) {
    if (m_currentModeId != modeId) {
        m_currentModeId = modeId;
        emit currentModeIdChanged();
    }
    // Saved whether or not a session is open, so the choice also applies to the next run. The
    // agent's own mode changes, taken in handleEvent(), are not saved.
    Defaults::standard().setString(permissionModeKey, modeId);
    if (m_client && m_sessionId)
        m_client->setMode(*m_sessionId, modeId);
}

void ACPSessionController::respond(const ACPPermissionRequest& request, const QString& optionId) {
    if (m_client)
        m_client->respondToPermission(request.requestId, optionId);
    QList<ACPPermissionRequest> remaining;
    for (const ACPPermissionRequest& pending : m_pendingPermissions) {
        if (pending.requestId != request.requestId)
            remaining.append(pending);
    }
    setPendingPermissions(std::move(remaining));
    // With requests 7 and 8 pending, answering 7 leaves the phase at waiting; answering 8 empties
    // the list and the turn goes on as running.
    if (m_phase.kind == Kind::waitingForPermission && m_pendingPermissions.isEmpty())
        setPhase(Phase::of(Kind::running));
}

void ACPSessionController::interrupt() {
    if (m_client) {
        // The pending list may hold an id more than once, and each id gets one answer. The list is
        // cleared only after this loop, which reads it.
        QSet<qint64> answered;
        for (const ACPPermissionRequest& pending : m_pendingPermissions) {
            if (!answered.contains(pending.requestId)) {
                answered.insert(pending.requestId);
                m_client->cancelPermission(pending.requestId);
            }
        }
    }
    setPendingPermissions({});
    if (m_client && m_sessionId) {
        m_client->cancel(*m_sessionId);
        // A message held for an earlier stopped turn was never sent: it goes.
        m_heldPrompt.reset();
        appendItem(ItemKind::of(ItemKind::Case::info), interruptedNote);
        // A second stop while the first turn is still ending starts no new wait and keeps the
        // first note as the place where late updates go in.
        if (m_promptOpen && !m_stoppedTurn) {
            const quint64 turn = m_promptSerial;
            // The interrupted note was appended just above, so it is the last item. Its id is kept
            // instead of its index, because late updates inserted before it move it down.
            m_stoppedNoteId = m_transcript->last().id;
            setStoppedTurn(turn);
            QTimer::singleShot(m_stoppedTurnWait, this, [this, turn, serial = m_clientSerial] {
                // Does nothing if the turn has answered by then, as m_stoppedTurn is empty or
                // holds a later turn.
                if (m_stoppedTurn == turn && isCurrentClient(serial))
                    stoppedTurnTimedOut();
            });
        }
        // The turn counts as closed for the user at once: the phase becomes ready although the
        // agent may still be finishing, and sendMessage() holds what is typed until it has.
        m_promptOpen = false;
        if (!m_phase.isFinal())
            setPhase(Phase::of(Kind::ready));
    } else {
        // Still launching, so there is no turn to cancel; an adapter left
        // running here would outlive the run that ended. The transcript stays.
        stop();
    }
}

void ACPSessionController::stop() {
    // The cancel must be sent while the client is still running, and dropClient() comes last
    // because it forgets the session id needed here.
    if (m_client && m_sessionId)
        m_client->cancel(*m_sessionId);
    if (m_client)
        m_client->stop();
    dropClient();
    setPendingPermissions({});
    // A failure or sign-in message already on show is kept and not replaced by a plain end.
    if (!m_phase.isFinal())
        setPhase(Phase::of(Kind::ended));
}

void ACPSessionController::dropClient() {
    // What the client delivered before it goes is announced first.
    announceTranscript();
    // The client's destructor ends the adapter's group off the GUI thread;
    // its late replies fail the serial test.
    m_client.reset();
    m_sessionId.reset();
    m_promptOpen = false;
    setStoppedTurn(std::nullopt);
    m_heldPrompt.reset();
    m_heldNotes.clear();
}

void ACPSessionController::appendItem(TranscriptItem::Kind kind, const QString& text) {
    ++m_itemCounter;
    m_transcript->append(TranscriptItem{QStringLiteral("item-") + QString::number(m_itemCounter),
                                       std::move(kind), text, std::nullopt});
    // The signal below also covers streamed changes not yet announced, so the flag is cleared to
    // avoid a second one.
    m_transcriptDirty = false;
    emit transcriptChanged();
}

void ACPSessionController::announceTranscript() {
    if (std::exchange(m_transcriptDirty, false))
        emit transcriptChanged();
}

qsizetype ACPSessionController::updatePosition() const {
    // For a transcript of user text, agent text and note, this gives 2: a late chunk is then
    // compared with the agent text at index 1 and inserted before the note if it doesn't match.
    // Without a stopped turn, or if the note isn't found, updates go to the end.
    if (m_stoppedTurn) {
        for (qsizetype i = m_transcript->size() - 1; i >= 0; --i) {
            if ((*m_transcript)[i].id == m_stoppedNoteId)
                return i;
        }
    }
    return m_transcript->size();
}

void ACPSessionController::appendChunk(const QString& text, TranscriptItem::Kind kind) {
    const qsizetype at = updatePosition();
    // Chunks of one kind grow a single item: "Hel" and then "lo" give "Hello". Any item in
    // between, such as a tool call, makes the next chunk start a new one.
    if (at > 0 && (*m_transcript)[at - 1].kind == kind) {
        (*m_transcript)[at - 1].text += text;
    } else {
        ++m_itemCounter;
        m_transcript->insert(at, TranscriptItem{QStringLiteral("item-") + QString::number(m_itemCounter),
                                               std::move(kind), text, std::nullopt});
    }
    transcriptTouched();
}

void ACPSessionController::updateToolCall(const ACPEvent::ToolCallUpdate& update) {
    const QString id = kToolItemPrefix + update.id;
    // Searched from the end, so the newest row wins if an id occurs twice. An update for an
    // unknown call changes nothing.
    for (qsizetype i = m_transcript->size() - 1; i >= 0; --i) {
        TranscriptItem& item = (*m_transcript)[i];
        if (item.id != id)
            continue;
        // An update carries only what changed; a missing field leaves the row's earlier value in
        // place.
        if (update.status)
            item.kind = ItemKind::toolCall(*update.status);
        if (update.title)
            item.text = *update.title;
        if (update.preview)
            item.detail = update.preview;
        transcriptTouched();
        return;
    }
}

void ACPSessionController::handleEvent(const ACPEvent& event) {
    // The text and tool branches only mark the transcript dirty. The client's batchDelivered
    // signal then announces a whole batch with one transcriptChanged.
    if (const auto* text = event.as<ACPEvent::AgentText>()) {
        appendChunk(text->text, ItemKind::of(ItemKind::Case::agentText));
    } else if (const auto* thought = event.as<ACPEvent::AgentThought>()) {
        appendChunk(thought->text, ItemKind::of(ItemKind::Case::thought));
    } else if (const auto* call = event.as<ACPEvent::ToolCall>()) {
        m_transcript->insert(updatePosition(), TranscriptItem{kToolItemPrefix + call->id,
                                                             ItemKind::toolCall(call->status), call->title,
                                                             call->preview});
        transcriptTouched();
    } else if (const auto* update = event.as<ACPEvent::ToolCallUpdate>()) {
        updateToolCall(*update);
    } else if (const auto* permission = event.as<ACPEvent::PermissionRequest>()) {
        handlePermissionRequest(permission->request);
    } else if (const auto* mode = event.as<ACPEvent::ModeChanged>()) {
        if (m_currentModeId != mode->modeId) {
            m_currentModeId = mode->modeId;
            emit currentModeIdChanged();
        }
    } else if (const auto* exit = event.as<ACPEvent::ProcessExited>()) {
        handleProcessExit(*exit);
    }
}

void ACPSessionController::handlePermissionRequest(const ACPPermissionRequest& request) {
    // Nothing of a stopped turn may go on; the message held for later has
    // not been sent, so the request is the stopped turn's.
    if (m_stoppedTurn) {
        if (m_client)
            m_client->cancelPermission(request.requestId);
        return;
    }
    // A request the policy approves is answered straight away: it never enters the pending list,
    // and the phase stays as it is.
    if (const auto option = PermissionPolicy::autoApproval(request)) {
        if (m_client)
            m_client->respondToPermission(request.requestId, *option);
        return;
    }
    QList<ACPPermissionRequest> pending = m_pendingPermissions;
    pending.append(request);
    // The list is set before the phase, so a listener that reacts to waitingForPermission already
    // finds the request.
    setPendingPermissions(std::move(pending));
    setPhase(Phase::of(Kind::waitingForPermission));
}

void ACPSessionController::handleError(const QString& message) {
    // The first outcome stands, with one exception: a plain failure may still become needsAuth,
    // since a sign-in problem tells the user what to do. Later errors never replace needsAuth or
    // ended.
    const bool isAuth = isAuthFailure(message);
    switch (m_phase.kind) {
    case Kind::needsAuth:
    case Kind::ended:
        return;
    case Kind::failed:
        if (isAuth)
            setPhase(Phase::needsAuth(signInMessage(message)));
        return;
    default:
        setPhase(isAuth ? Phase::needsAuth(signInMessage(message)) : Phase::failed(message));
    }
}

void ACPSessionController::handleProcessExit(const ACPEvent::ProcessExited& exit) {
    // Called from the client's own event: dropping it here is allowed.
    dropClient();
    const QString tail = text::trimmed(exit.stderrTail);
    // Tested before the final-phase check, so that a run already marked failed can still turn into
    // needsAuth. It also comes before the exit code, so a sign-in message counts even when the
    // code is 0.
    if (isAuthFailure(tail))
        return handleError(tail);
    if (m_phase.isFinal())
        return;
    if (exit.code == 0 && !exit.crashed)
        return setPhase(Phase::of(Kind::ended));
    const QString lastLine = whatWentWrong(tail);
    const QString status = (exit.crashed ? QStringLiteral("signal ") : QStringLiteral("exit ")) +
                           QString::number(exit.code);
    // Exit code 1 with the last line "Error: x" ends in "(exit 1): Error: x"; a crash with code 11
    // and no output ends in "(signal 11).".
    setPhase(Phase::failed(QStringLiteral("The Claude Code session stopped unexpectedly (") + status +
                           (lastLine.isEmpty() ? QStringLiteral(").") : QStringLiteral("): ") + lastLine)));
}

bool ACPSessionController::isAuthFailure(const QString& message) {
    // The message is lowered before the search, so a phrase added here must be in lower case or it
    // will never match. A match anywhere is enough: "401 Unauthorized" counts.
    static const QString phrases[] = {
        QStringLiteral("failed to authenticate"),
        QStringLiteral("oauth session expired"),
        QStringLiteral("session expired and could not be refreshed"),
        QStringLiteral("not logged in"),
        QStringLiteral("please run /login"),
        QStringLiteral("invalid api key"),
        QStringLiteral("authentication_error"),
        QStringLiteral("unauthorized"),
    };
    const QString lowered = message.toLower();
    for (const QString& phrase : phrases) {
        if (lowered.contains(phrase))
            return true;
    }
    return false;
}

QString ACPSessionController::signInMessage(const QString& message) {
    // Shows the first line that isn't blank: "\n  Not logged in\nmore" gives "Not logged in". If
    // there is none, the message is returned unchanged.
    for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = text::trimmedSpacesAndTabs(line);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return message;
}

void ACPSessionController::setPhase(const Phase& phase) {
    // The message is part of the comparison, so a failure with a different text is still a change
    // and is signalled.
    if (m_phase == phase)
        return;
    // Whoever follows the phase sees the transcript that led to it.
    announceTranscript();
    m_phase = phase;
    emit phaseChanged();
}

void ACPSessionController::setPendingPermissions(QList<ACPPermissionRequest> requests) {
    // An unchanged list emits nothing, so callers may clear it without checking whether it is
    // already empty.
    if (m_pendingPermissions == requests)
        return;
    m_pendingPermissions = std::move(requests);
    emit pendingPermissionsChanged();
}

QJsonObject localMCPServerEntry(quint16 port, const QString& token) {
    return ACPClient::httpMCPServer(kLocalServerName, localServerURL(port), token);
}

} // namespace vantle
