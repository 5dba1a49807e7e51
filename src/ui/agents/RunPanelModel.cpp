/*
 * Turns the session's phase into what the run panel shows, and passes the panel's actions on to
 * the session controller. The static functions depend on nothing but their arguments, so the
 * widgets can ask them again after any change. The object itself holds the workspace, the draft
 * and the MCP server entry. appear() comes first: it settles the workspace and starts an idle
 * session, and restartSession() later starts again from the same three values: card, workspace and
 * server entry. The controller belongs to the registry and may vanish, so it is checked before
 * use.
 */
#include "RunPanelModel.h"

#include "agents/AgentSessionRegistry.h"
#include "agents/WorkspaceMemory.h"
#include "mcp/LocalMCPServer.h"
#include "platform/Text.h"
#include "store/MCPServerKeeper.h"
#include "ui/components/Theme.h"

namespace vantle {

const QString RunPanelModel::readingCardText = QStringLiteral("Claude is reading the card\u2026");
const QString RunPanelModel::stoppingText = QStringLiteral("Stopping\u2026");
const QString RunPanelModel::workingText = QStringLiteral("Working\u2026");
const QString RunPanelModel::chooseFolderText = QStringLiteral("Choose folder\u2026");
const QString RunPanelModel::chooseFolderMessage =
    QStringLiteral("Choose the folder Claude should work in for this card");
const QString RunPanelModel::useFolderText = QStringLiteral("Use Folder");
const QString RunPanelModel::stopToolTip = QStringLiteral("Stop what Claude is doing. The session stays open.");
const QString RunPanelModel::newSessionToolTip = QStringLiteral("Start a fresh session on this card");
const QString RunPanelModel::modeToolTip = QStringLiteral("How much Claude may do without asking");
const QString RunPanelModel::loginCommand = QStringLiteral("claude");

namespace {

// The stopped turn's end is awaited while the session goes on.
bool showsStopping(const RunPanelModel::Phase& phase, bool turnEnding) {
    // Other phases keep their own text even while a turn is ending: running with turnEnding gives
    // "Stopping…", but failed with turnEnding still gives "Stopped".
    return turnEnding &&
           (phase.kind == RunPanelModel::PhaseKind::ready || phase.kind == RunPanelModel::PhaseKind::running);
}

} // namespace

QString RunPanelModel::statusText(const Phase& phase, bool turnEnding) {
    if (showsStopping(phase, turnEnding))
        return stoppingText;
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // phase kind is added. The return after the switch serves values outside the enum.
    switch (phase.kind) {
    case PhaseKind::needsAuth: return QStringLiteral("Sign-in needed");
    case PhaseKind::failed: return QStringLiteral("Stopped");
    case PhaseKind::idle: return QStringLiteral("Starting\u2026");
    case PhaseKind::launching: return QStringLiteral("Connecting to Claude Code");
    case PhaseKind::running: return QStringLiteral("Working\u2026");
    case PhaseKind::waitingForPermission: return QStringLiteral("Needs your approval");
    case PhaseKind::ready: return QStringLiteral("Ready \u2014 type to continue");
    case PhaseKind::ended: return QStringLiteral("Session ended");
    }
    return {};
}

ThemeColor RunPanelModel::statusColor(const Phase& phase, bool turnEnding) {
    // The same test as in statusText(), so that the dot and the words beside it change together.
    if (showsStopping(phase, turnEnding))
        return Theme::warning();
    switch (phase.kind) {
    case PhaseKind::needsAuth:
    case PhaseKind::failed: return Theme::danger();
    case PhaseKind::launching:
    case PhaseKind::running: return Theme::accentLime();
    case PhaseKind::waitingForPermission: return Theme::warning();
    case PhaseKind::ready: return Theme::emerald();
    case PhaseKind::idle:
    case PhaseKind::ended: return Theme::textTertiary();
    }
    return Theme::textTertiary();
}

bool RunPanelModel::showsRecovery(const Phase& phase) { return phase.kind == PhaseKind::needsAuth; }

bool RunPanelModel::showsFailureBanner(const Phase& phase) { return phase.kind == PhaseKind::failed; }

bool RunPanelModel::showsWorkingRow(const Phase& phase, bool turnEnding) {
    // A running phase whose turn is ending hides the row, in step with statusText(), which says
    // "Stopping…" in that case.
    return phase.kind == PhaseKind::running && !turnEnding;
}

QString RunPanelModel::composerPlaceholder(const Phase& phase) {
    switch (phase.kind) {
    case PhaseKind::launching:
    case PhaseKind::running: return QStringLiteral("Claude is working\u2026");
    case PhaseKind::waitingForPermission: return QStringLiteral("Waiting for your approval\u2026");
    case PhaseKind::ready: return QStringLiteral("Reply to Claude\u2026");
    default: return QStringLiteral("Session ended \u2014 start a new one to keep going");
    }
}

// An ending turn doesn't matter here: in the ready phase the person can already write the next
// message, which sendDraft() then has held until the stopped turn is over.
bool RunPanelModel::composerEnabled(const Phase& phase) { return phase.kind == PhaseKind::ready; }

// Idle gets the send control although canSend() refuses that phase, so the button is the one in
// place before the session is ready. needsAuth gets none, because sign-in recovery stands where
// the composer would be.
RunPanelModel::TrailingControl RunPanelModel::trailingControl(const Phase& phase) {
    switch (phase.kind) {
    case PhaseKind::needsAuth: return TrailingControl::none;
    case PhaseKind::launching:
    case PhaseKind::running:
    case PhaseKind::waitingForPermission: return TrailingControl::stop;
    case PhaseKind::failed:
    case PhaseKind::ended: return TrailingControl::newSession;
    case PhaseKind::idle:
    case PhaseKind::ready: return TrailingControl::send;
    }
    return TrailingControl::none;
}

QString RunPanelModel::trailingTitle(TrailingControl control) {
    switch (control) {
    case TrailingControl::stop: return QStringLiteral("Stop");
    case TrailingControl::newSession: return QStringLiteral("New session");
    // none and send have no title; the composer keeps a separate button for sending.
    default: return {};
    }
}

QString RunPanelModel::trailingToolTip(TrailingControl control) {
    switch (control) {
    case TrailingControl::stop: return stopToolTip;
    case TrailingControl::newSession: return newSessionToolTip;
    default: return {};
    }
}

ButtonStyle RunPanelModel::trailingStyle(TrailingControl control) {
    // Stop is the one control with the quieter secondary style; the rest, none included, come out
    // as primary.
    return control == TrailingControl::stop ? ButtonStyle::secondary(ThemedButtonSize::compact)
                                            : ButtonStyle::primary(ThemedButtonSize::compact);
}

bool RunPanelModel::canSend(const Phase& phase, const QString& draft) {
    // Trimming is for the test alone: a draft of nothing but blanks can't be sent, while
    // sendDraft() passes on the text as it was typed.
    return phase.kind == PhaseKind::ready && !text::trimmed(draft).isEmpty();
}

QString RunPanelModel::endSessionTitle(const Phase& phase) {
    switch (phase.kind) {
    case PhaseKind::launching:
    case PhaseKind::running:
    case PhaseKind::waitingForPermission:
    case PhaseKind::ready: return QStringLiteral("End session");
    default: return QStringLiteral("Clear session");
    }
}

// The order is that of the merged list. The current folder is found by exact string comparison, so
// "/a/b" would not mark an entry "/a/b/", and a workspace missing from the list leaves no entry
// marked.
QList<RunPanelModel::WorkspaceEntry> RunPanelModel::workspaceEntries(const QStringList& vaultFolders,
                                                                     const QStringList& recent,
                                                                     const QString& workspace) {
    QList<WorkspaceEntry> entries;
    for (const QString& path : WorkspaceMemory::mergedWorkspaceList(vaultFolders, recent))
        entries.append({path, WorkspaceMemory::workspaceDisplayName(path), path == workspace});
    return entries;
}

QList<RunPanelModel::ModeEntry> RunPanelModel::modeEntries(const QList<ACPSessionMode>& modes,
                                                           const QString& currentModeId) {
    QList<ModeEntry> entries;
    // An id that matches no mode leaves every entry unmarked.
    for (const ACPSessionMode& mode : modes)
        entries.append({mode.id, mode.name, mode.description, mode.id == currentModeId});
    return entries;
}

QString RunPanelModel::toolStatusSymbol(const QString& status) {
    if (status == QLatin1String("completed"))
        return QStringLiteral("checkmark.circle.fill");
    if (status == QLatin1String("failed"))
        return QStringLiteral("xmark.circle");
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("circle.dotted");
    // Any other status, an empty one included, gets the plain circle, so an unfamiliar value still
    // has a symbol. The comparisons are case-sensitive.
    return QStringLiteral("circle");
}

ThemeColor RunPanelModel::toolStatusColor(const QString& status) {
    // Failed calls share the secondary colour with unfinished ones; it is the symbol that tells
    // them apart.
    return status == QLatin1String("completed") ? Theme::emerald() : Theme::textSecondary();
}

// Row height estimates in the transcript ask this too, adding room for a second line when there is
// a detail. Changing the rule therefore changes the estimates as well as the rows.
std::optional<QString> RunPanelModel::toolCallDetail(const Item& item) {
    if (!item.detail || *item.detail == item.text)
        return std::nullopt;
    return item.detail;
}

// For example, 0 gives an empty string, 1 gives "1 more request waiting" and 3 gives "3 more
// requests waiting".
QString RunPanelModel::waitingRequestsText(int more) {
    if (more <= 0)
        return {};
    return more == 1 ? QStringLiteral("1 more request waiting")
                     : QString::number(more) + QStringLiteral(" more requests waiting");
}

// Entries that share a request id count once. Ids 7, 7, 9 reduce to 7, 9, so one request waits
// behind the first. An empty list would give -1, which the lower bound turns into 0.
int RunPanelModel::requestsWaitingBehindFirst(const QList<ACPPermissionRequest>& pending) {
    QList<qint64> ids;
    for (const ACPPermissionRequest& request : pending) {
        if (!ids.contains(request.requestId))
            ids.append(request.requestId);
    }
    return std::max(int(ids.size()) - 1, 0);
}

bool RunPanelModel::isAllowOption(const ACPPermissionRequest::Option& option) {
    // "allow_once" matches; "Allow" and "disallow" don't.
    return option.kind.startsWith(QLatin1String("allow"), Qt::CaseSensitive);
}

RunPanelModel::ComposerKey RunPanelModel::composerKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return ComposerKey::other;
    // The keypad's own modifier says nothing about intent.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Keypad Enter carries just the keypad modifier, so nothing is left and it sends. Shift with
    // either key leaves Shift, which makes a new line.
    return held == Qt::NoModifier ? ComposerKey::send : ComposerKey::newline;
}

// Gets the card's controller from the registry but starts nothing; that waits for appear(). The
// registry is held by reference and must outlive the model, as endSession() calls it.
RunPanelModel::RunPanelModel(const Card& card, AgentSessionRegistry& registry, QStringList vaultFolders,
                             std::optional<QJsonObject> mcpServer, QObject* parent)
    : QObject(parent), m_card(card), m_registry(registry), m_vaultFolders(std::move(vaultFolders)),
      m_mcpServer(std::move(mcpServer)), m_controller(registry.controller(card.id)) {
    connect(m_controller, &ACPSessionController::phaseChanged, this, [this] {
        // Changes to other phases pass silently, so the focus is asked for when the person can
        // type again.
        if (m_controller && m_controller->phase().kind == PhaseKind::ready)
            emit composerFocusRequested();
    });
    connect(m_controller, &ACPSessionController::heldMessageSent, this, [this](const QString& message) {
        // Completes the held path of sendDraft(). The field is emptied if its trimmed text is
        // still the message that went out; if the person has changed the words meanwhile, they
        // stay.
        if (text::trimmed(m_draft) == message)
            setDraft(QString());
    });
}

void RunPanelModel::followServer(MCPServerKeeper& keeper) {
    // Capturing the keeper by reference works because the keeper is also the sender: once it is
    // destroyed, the connection is gone. The model as context ends the connection from the other
    // side.
    const auto take = [this, &keeper] {
        const LocalMCPServer* server = keeper.server();
        // Without a server the entry is cleared, so a later run is not given the port and token of
        // one that is gone. A run under way is unaffected, since the entry is read when a session
        // starts.
        m_mcpServer = server ? std::optional(localMCPServerEntry(server->actualPort(), server->authToken()))
                             : std::nullopt;
    };
    // Taken once right away, as a server that is already up may not emit changed again.
    take();
    connect(&keeper, &MCPServerKeeper::changed, this, take);
}

RunPanelModel::Phase RunPanelModel::phase() const {
    // With the controller gone the session counts as ended, so callers need no null case of their
    // own.
    return m_controller ? m_controller->phase() : Phase::of(PhaseKind::ended);
}

bool RunPanelModel::turnEnding() const { return m_controller && m_controller->turnEnding(); }

void RunPanelModel::setDraft(const QString& draft) {
    // An unchanged text emits nothing; a listener that writes the same draft back in answer to
    // draftChanged therefore doesn't loop.
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void RunPanelModel::appear() {
    // The workspace has to be settled before start(), which is given it. An earlier choice is kept
    // when the panel appears again.
    if (m_workspace.isEmpty()) {
        m_workspace = WorkspaceMemory::initialWorkspace(m_card.id, m_vaultFolders);
        emit workspaceChanged();
    }
    // A session in any other phase is left alone, so showing the panel again does not restart a
    // run.
    if (m_controller && m_controller->phase().kind == PhaseKind::idle)
        m_controller->start(m_card, m_workspace, m_mcpServer);
}

void RunPanelModel::restartSession() {
    if (!m_controller)
        return;
    // The same controller is stopped and then started again, with the workspace and server entry
    // as they are now.
    m_controller->stop();
    m_controller->start(m_card, m_workspace, m_mcpServer);
}

void RunPanelModel::chooseWorkspace(const QString& path) {
    if (path.isEmpty() || path == m_workspace)
        return;
    // Set before restartSession(), which reads it; the other way round the new session would start
    // in the old folder.
    m_workspace = path;
    emit workspaceChanged();
    WorkspaceMemory::rememberWorkspace(path, m_card.id);
    restartSession();
}

void RunPanelModel::endSession() {
    // The registry drops the session here, so m_controller may be null afterwards, and phase()
    // then reports ended to whoever still asks.
    m_registry.stopAndRemove(m_card.id);
    emit closeRequested();
}

void RunPanelModel::sendDraft() {
    // A copy, because setDraft() below empties m_draft before the text is handed to the
    // controller.
    const QString text = m_draft;
    if (m_controller && m_controller->turnEnding() && canSend(phase(), text)) {
        // Held until the stopped turn ends: the words stay in the field, and
        // in its draft, until they are sent (or for good, when they are not).
        m_controller->sendMessage(text);
        return;
    }
    setDraft(QString());
    if (m_controller)
        m_controller->sendMessage(text);
}

void RunPanelModel::stopTurn() {
    // The controller answers every open request "cancelled", then cancels
    // the turn, all through the client's one queue and in that order.
    if (m_controller)
        m_controller->interrupt();
}

void RunPanelModel::respond(const ACPPermissionRequest& request, const QString& optionId) {
    if (m_controller)
        m_controller->respond(request, optionId);
}

// The mode is not stored in the model; the header reads the current one back from the controller.
void RunPanelModel::setMode(const QString& modeId) {
    if (m_controller)
        m_controller->setMode(modeId);
}

} // namespace vantle
