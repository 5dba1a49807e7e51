/*
 * Builds the run panel's regions around one RunPanelModel and keeps them in step with the card's
 * session. Signals of the session controller lead to phaseChanged and pendingChanged, which read
 * the current state back from the model or controller and push it into the regions; what the user
 * does goes the other way, from the regions to the model. The constructor calls both once, so a
 * panel opened on a running session starts from its present state. Drafts and the server line are
 * attached afterwards by keepDraftIn and followServer.
 */
#include "ACPRunPanel.h"

#include "AuthRecoveryView.h"
#include "ComposerDrafts.h"
#include "ComposerField.h"
#include "FailureBanner.h"
#include "PermissionBlock.h"
#include "RunComposer.h"
#include "RunPanelHeader.h"
#include "RunTranscriptView.h"
#include "ServerProblemLine.h"
#include "platform/Text.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vantle {

namespace {

// Dynamic property set on the session controller, not on the panel, so a later panel for the same
// session sees that the draft is already watched.
const char* const kDraftWatched = "vantle.heldMessageDraftWatched";

} // namespace

ACPRunPanel::ACPRunPanel(const Card& card, AgentSessionRegistry& registry, const QStringList& vaultFolders,
                         const std::optional<QJsonObject>& mcpServer, QWidget* parent)
    : QWidget(parent), m_model(card, registry, vaultFolders, mcpServer) {
    setFixedSize(kWidth, kHeight);
    setAccessibleName(card.title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new RunPanelHeader(m_model, this);
    column->addWidget(m_header);
    auto* divider = new RoundedPanel(Theme::wash(), 0, this);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    m_runArea = new QWidget(this);
    auto* run = new QVBoxLayout(m_runArea);
    run->setContentsMargins(0, 0, 0, 0);
    run->setSpacing(0);
    m_transcript = new RunTranscriptView(m_runArea);
    run->addWidget(m_transcript, 1);
    m_permission = new PermissionBlock(m_runArea);
    m_permission->hide();
    run->addWidget(m_permission);
    m_banner = new FailureBanner(m_runArea);
    m_banner->hide();
    run->addWidget(m_banner);
    m_composer = new RunComposer(m_model, m_runArea);
    run->addWidget(m_composer);
    column->addWidget(m_runArea, 1);

    connect(&m_model, &RunPanelModel::closeRequested, this, &ACPRunPanel::closeRequested);
    // Queued: the composer is enabled for the new phase first.
    connect(&m_model, &RunPanelModel::composerFocusRequested, m_composer, &RunComposer::focusField,
            Qt::QueuedConnection);
    connect(m_permission, &PermissionBlock::optionChosen, &m_model, &RunPanelModel::respond);
    connect(m_banner, &FailureBanner::retryRequested, &m_model, &RunPanelModel::restartSession);
    // Without a controller nothing is connected, yet the two calls at the end still give each
    // region its first state.
    if (ACPSessionController* controller = m_model.controller()) {
        connect(controller, &ACPSessionController::phaseChanged, this, &ACPRunPanel::phaseChanged);
        connect(controller, &ACPSessionController::pendingPermissionsChanged, this, &ACPRunPanel::pendingChanged);
        connect(controller, &ACPSessionController::turnEndingChanged, this,
                [this] { m_transcript->setPhase(m_model.phase(), m_model.turnEnding()); });
        connect(controller, &ACPSessionController::transcriptChanged, this,
                [this, controller] { m_transcript->setLiveItems(controller->liveTranscript()); });
        // The signal tells only of later changes; the items a running session already has are
        // fetched here.
        m_transcript->setLiveItems(controller->liveTranscript());
    }
    // Comes last because it uses the header, transcript, composer and banner, which must all exist
    // by now.
    phaseChanged();
    pendingChanged();
}

ACPRunPanel::~ACPRunPanel() {
    // The regions refer to the model, a member: they go before it does.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void ACPRunPanel::keepDraftIn(ComposerDrafts& drafts) {
    const QString cardId = m_model.card().id;
    // Loaded before draftChanged is connected, so putting the kept draft in is not written back as
    // an edit.
    m_model.setDraft(drafts.draft(cardId));
    m_composer->field()->moveCursor(QTextCursor::End);
    const QPointer<ComposerDrafts> kept(&drafts);
    connect(&m_model, &RunPanelModel::draftChanged, this, [this, kept, cardId] {
        if (kept)
            kept->setDraft(cardId, m_model.draft());
    });
    // A message held for a stopped turn stays in the draft until it goes; it
    // may go after this panel has closed. Watched once per session.
    ACPSessionController* session = m_model.controller();
    if (session && !session->property(kDraftWatched).toBool()) {
        session->setProperty(kDraftWatched, true);
        // The receiver is `drafts`, not the panel, and the lambda captures no `this`: the
        // connection outlives the panel and ends with the session or the drafts.
        connect(session, &ACPSessionController::heldMessageSent, &drafts, [kept, cardId](const QString& message) {
            // Cleared only if the draft still is the message sent: a draft "fix it" plus a line
            // break goes when "fix it" is sent, while "fix it now" stays.
            if (kept && text::trimmed(kept->draft(cardId)) == message)
                kept->setDraft(cardId, QString());
        });
    }
}

void ACPRunPanel::followServer(MCPServerKeeper& keeper) {
    m_model.followServer(keeper);
    // One line per panel: a repeated call reaches the model but inserts no second line.
    if (m_serverProblem)
        return;
    m_serverProblem = new ServerProblemLine(&keeper, m_runArea);
    // The cast relies on the constructor giving m_runArea a QVBoxLayout; index 0 puts the line
    // above the transcript.
    static_cast<QVBoxLayout*>(m_runArea->layout())->insertWidget(0, m_serverProblem);
}

void ACPRunPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the model hears of the first only.
    if (m_appeared)
        return;
    m_appeared = true;
    m_model.appear();
}

void ACPRunPanel::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::surface().resolved()); }

void ACPRunPanel::phaseChanged() {
    const RunPanelModel::Phase phase = m_model.phase();
    m_header->refresh();
    m_transcript->setPhase(phase, m_model.turnEnding());
    m_composer->setPhase(phase);
    m_banner->setVisible(RunPanelModel::showsFailureBanner(phase));
    if (RunPanelModel::showsFailureBanner(phase))
        m_banner->setMessage(phase.message);

    const bool recovery = RunPanelModel::showsRecovery(phase);
    if (recovery && !m_recovery) {
        // Made anew each time sign-in is needed, so "Copy" reads "Copy" again.
        m_recovery = new AuthRecoveryView(phase.message, this);
        connect(m_recovery, &AuthRecoveryView::retryRequested, &m_model, &RunPanelModel::restartSession);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_recovery, 1);
        m_recovery->show();
    } else if (!recovery && m_recovery) {
        m_recovery->hide();
        // Deleted later, not here: the phase may change in answer to this view's own
        // retryRequested, while the view is still emitting it.
        m_recovery->deleteLater();
        // The QPointer would clear only at the real deletion. Until then a new need for sign-in
        // would find the old hidden view and make none.
        m_recovery = nullptr;
    }
    // Hidden rather than destroyed, so the transcript and composer keep their contents through a
    // sign-in.
    m_runArea->setVisible(!recovery);
}

void ACPRunPanel::pendingChanged() {
    ACPSessionController* controller = m_model.controller();
    const std::optional<ACPPermissionRequest> first =
        controller ? controller->firstPendingPermission() : std::nullopt;
    // A request implies a controller, so the dereference below holds. With none pending, the block
    // keeps its last request but is hidden.
    if (first) {
        m_permission->setRequest(*first);
        m_permission->setWaitingCount(RunPanelModel::requestsWaitingBehindFirst(controller->pendingPermissions()));
    }
    m_permission->setVisible(first.has_value());
}

bool ACPRunPanel::focusNextPrevChild(bool next) {
    // Set anew at each Tab, before the focus moves, since the recovery view and server line are
    // created after the constructor.
    ScreenTabOrder::apply(this);
    return QWidget::focusNextPrevChild(next);
}

} // namespace vantle
