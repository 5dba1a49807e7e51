#pragma once

#include "AuthRecoveryView.h"
#include "RunPanelModel.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vantle {

class AgentSessionRegistry;
class ComposerDrafts;
class FailureBanner;
class MCPServerKeeper;
class ServerProblemLine;
class PermissionBlock;
class RunComposer;
class RunPanelHeader;
class RunTranscriptView;

// The panel in which the user runs Claude Code on one card and follows the
// run: header with status and menus, transcript, the pending permission
// request, a failure banner and the composer; the sign-in recovery in their
// place while the agent's login has expired. The session is the card's
// controller in the registry: closing the panel leaves it running, and a new
// panel for the card shows the same run.
class ACPRunPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 640;

    // `vaultFolders`: the registered folders' paths, in order; `mcpServer`:
    // the local MCP server's entry, absent while that server is not running.
    ACPRunPanel(const Card& card, AgentSessionRegistry& registry, const QStringList& vaultFolders,
                const std::optional<QJsonObject>& mcpServer, QWidget* parent = nullptr);
    ~ACPRunPanel() override;

    RunPanelModel& model() { return m_model; }
    RunPanelHeader* header() const { return m_header; }
    RunTranscriptView* transcript() const { return m_transcript; }
    PermissionBlock* permissionBlock() const { return m_permission; }
    FailureBanner* failureBanner() const { return m_banner; }
    RunComposer* composer() const { return m_composer; }
    // Present only while the phase is needsAuth.
    AuthRecoveryView* recoveryView() const { return m_recovery; }
    // The composer starts from the card's kept draft and keeps what is typed
    // there, so closing the panel or quitting loses no words.
    void keepDraftIn(ComposerDrafts& drafts);
    // Runs take the local server from `keeper`; while it cannot start, a
    // line under the header says why, with "Retry".
    void followServer(MCPServerKeeper& keeper);
    ServerProblemLine* serverProblemLine() const { return m_serverProblem; }

signals:
    // The panel asks its host to close it; the session goes on.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    // Tab in screen order: the transcript, a permission's buttons, then the
    // composer and its Stop, however the controls came and went.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void phaseChanged();
    void pendingChanged();

    RunPanelModel m_model;
    RunPanelHeader* m_header = nullptr;
    QWidget* m_runArea = nullptr;
    RunTranscriptView* m_transcript = nullptr;
    PermissionBlock* m_permission = nullptr;
    FailureBanner* m_banner = nullptr;
    ServerProblemLine* m_serverProblem = nullptr;
    RunComposer* m_composer = nullptr;
    QPointer<AuthRecoveryView> m_recovery;
    bool m_appeared = false;
};

} // namespace vantle
