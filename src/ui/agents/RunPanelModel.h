#pragma once

#include "agents/ACPSessionController.h"
#include "model/Card.h"
#include "ui/components/ButtonStyle.h"
#include "ui/components/ThemeColor.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

class AgentSessionRegistry;
class MCPServerKeeper;

// The rules and state of the agent run panel, without widgets: what each
// phase shows, which folder the agent works in, the composer's draft, and
// the actions the panel's regions share. The card's session itself lives in
// its ACPSessionController, kept by the registry, so that closing the panel
// leaves the run going.
class RunPanelModel : public QObject {
    Q_OBJECT
public:
    using Phase = ACPSessionController::Phase;
    using PhaseKind = Phase::Kind;
    using Item = ACPSessionController::TranscriptItem;

    // The one control beside the composer's field.
    enum class TrailingControl { none, stop, newSession, send };
    // What a key pressed in the composer's field does.
    enum class ComposerKey { send, newline, other };

    struct WorkspaceEntry {
        QString path;
        QString label;
        bool isCurrent = false;
        bool operator==(const WorkspaceEntry&) const = default;
    };
    struct ModeEntry {
        QString id;
        QString name;
        QString description;
        bool isCurrent = false;
        bool operator==(const ModeEntry&) const = default;
    };

    static const QString readingCardText;
    static const QString stoppingText;
    static const QString workingText;
    static const QString chooseFolderText;
    static const QString chooseFolderMessage;
    static const QString useFolderText;
    static const QString stopToolTip;
    static const QString newSessionToolTip;
    static const QString modeToolTip;
    static const QString loginCommand;

    // Texts and looks by phase; `turnEnding`: a turn stopped with Stop has
    // not ended yet (the agent may still be speaking for it).
    static QString statusText(const Phase& phase, bool turnEnding = false);
    static ThemeColor statusColor(const Phase& phase, bool turnEnding = false);
    // Sign-in recovery in place of transcript and composer.
    static bool showsRecovery(const Phase& phase);
    static bool showsFailureBanner(const Phase& phase);
    // Only while a turn runs: a message held until a stopped turn has ended
    // runs nothing yet, and that turn is already said to be stopping.
    static bool showsWorkingRow(const Phase& phase, bool turnEnding = false);
    static QString composerPlaceholder(const Phase& phase);
    static bool composerEnabled(const Phase& phase);
    static TrailingControl trailingControl(const Phase& phase);
    static QString trailingTitle(TrailingControl control);
    static QString trailingToolTip(TrailingControl control);
    static ButtonStyle trailingStyle(TrailingControl control);
    static bool canSend(const Phase& phase, const QString& draft);
    // "End session" while a run is under way, "Clear session" otherwise.
    static QString endSessionTitle(const Phase& phase);

    // The registered folders, then the recent ones not among them.
    static QList<WorkspaceEntry> workspaceEntries(const QStringList& vaultFolders, const QStringList& recent,
                                                  const QString& workspace);
    static QList<ModeEntry> modeEntries(const QList<ACPSessionMode>& modes, const QString& currentModeId);

    // Tool-call rows: the status symbol, its colour, and the detail line
    // (none when absent or the same as the title).
    static QString toolStatusSymbol(const QString& status);
    static ThemeColor toolStatusColor(const QString& status);
    static std::optional<QString> toolCallDetail(const Item& item);
    // The hint beside a permission request with `more` requests queued
    // behind it; empty when none is.
    static QString waitingRequestsText(int more);
    // How many requests wait behind the first (one per request id).
    static int requestsWaitingBehindFirst(const QList<ACPPermissionRequest>& pending);
    // Options whose kind begins with "allow" (letter case counts) are the emphasised ones.
    static bool isAllowOption(const ACPPermissionRequest::Option& option);

    // Return sends, Shift+Return (or Alt/Ctrl+Return) breaks the line.
    static ComposerKey composerKey(int key, Qt::KeyboardModifiers modifiers);

    RunPanelModel(const Card& card, AgentSessionRegistry& registry, QStringList vaultFolders,
                  std::optional<QJsonObject> mcpServer, QObject* parent = nullptr);

    const Card& card() const { return m_card; }
    const QStringList& vaultFolders() const { return m_vaultFolders; }
    // The local MCP server's entry that the next run is given.
    const std::optional<QJsonObject>& mcpServer() const { return m_mcpServer; }
    // Takes the entry from `keeper` from now on: a server that starts late
    // is given to the runs that start after it.
    void followServer(MCPServerKeeper& keeper);
    // None once the registry has forgotten the card's session.
    ACPSessionController* controller() const { return m_controller; }
    Phase phase() const;
    bool turnEnding() const;

    const QString& workspace() const { return m_workspace; }
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);

    // Chooses the folder (when none is chosen yet) and starts an idle session.
    void appear();
    // Stops the session and starts a new one in the same folder.
    void restartSession();
    // Switches to `path`, remembering it, and restarts there; the current
    // folder again changes nothing.
    void chooseWorkspace(const QString& path);
    // Stops and forgets the card's session, then asks to close.
    void endSession();
    // Sends the draft and empties it.
    void sendDraft();
    // Interrupts the agent's turn but keeps the session open.
    void stopTurn();
    void respond(const ACPPermissionRequest& request, const QString& optionId);
    void setMode(const QString& modeId);

signals:
    void workspaceChanged();
    void draftChanged();
    // The phase became ready: the composer takes the keyboard focus.
    void composerFocusRequested();
    void closeRequested();

private:
    const Card m_card;
    AgentSessionRegistry& m_registry;
    const QStringList m_vaultFolders;
    std::optional<QJsonObject> m_mcpServer;
    QPointer<ACPSessionController> m_controller;
    QString m_workspace;
    QString m_draft;
};

} // namespace vantle
