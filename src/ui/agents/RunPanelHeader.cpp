/*
 * Builds the run panel's top row once, then keeps its texts, dot colour and menus in step with the
 * model. Signals from the model and its session controller lead to the refresh methods, which read
 * the current state again instead of taking it from the signal. The three menus are emptied and
 * filled again each time they are about to show, so they reflect the moment of opening. Choices
 * made in them go straight to the model, and the labels change when its signals come back. A new
 * phase shows here when refresh() is called, as phaseChanged is not connected in this class.
 */
#include "RunPanelHeader.h"

#include "MenuLabelButton.h"
#include "SymbolView.h"
#include "ThemedLabel.h"
#include "agents/WorkspaceMemory.h"
#include "ui/components/CloseButton.h"
#include "ui/components/Fonts.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace vantle {

namespace {

// Menu texts read "&" as a mnemonic mark; folder and mode names are shown as they are.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Colour and pixel ratio are read at the call. As the menus are rebuilt on opening, a changed
// theme or screen shows in the next menu without any extra signal.
QIcon checkmarkIcon(const QWidget* widget) {
    return QIcon(Symbols::pixmap(QStringLiteral("checkmark"), 13, QFont::Normal, Theme::textPrimary().resolved(),
                                 widget->devicePixelRatioF()));
}

} // namespace

// The model is kept by reference and used by the menu handlers, so it must outlive the header.
RunPanelHeader::RunPanelHeader(RunPanelModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    row->addWidget(new SymbolView(QStringLiteral("asterisk"), 14, QFont::Medium, Theme::textPrimary(), this));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    // Set once and not touched by refresh(): the model's card is const.
    m_title = new ThemedLabel(model.card().title, Fonts::system(14, QFont::DemiBold), Theme::textPrimary(), this);
    m_title->setMaximumLines(1);
    titles->addWidget(m_title);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    m_dot = new SymbolView(QStringLiteral("circle.fill"), 8, QFont::Normal, Theme::textTertiary(), this);
    m_dot->setSide(8);
    m_status = new ThemedLabel(QString(), Fonts::system(11), Theme::textSecondary(), this);
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    titles->addLayout(statusRow);
    // The stretch gives the spare width to the titles, which pushes the buttons to the right edge.
    row->addLayout(titles, 1);

    m_workspaceButton = new MenuLabelButton(QStringLiteral("folder"), 12, QFont::Normal, this);
    m_workspaceMenu = new QMenu(this);
    // QMenu leaves out its actions' tooltips by default; without this the full path behind a short
    // folder name would not show.
    m_workspaceMenu->setToolTipsVisible(true);
    m_workspaceButton->setMenu(m_workspaceMenu);
    row->addWidget(m_workspaceButton);

    m_modeButton = new MenuLabelButton(QStringLiteral("slider.horizontal.3"), 12, QFont::Normal, this);
    m_modeButton->setToolTip(RunPanelModel::modeToolTip);
    m_modeMenu = new QMenu(this);
    m_modeMenu->setToolTipsVisible(true);
    m_modeButton->setMenu(m_modeMenu);
    row->addWidget(m_modeButton);

    m_sessionButton = new MenuLabelButton(QStringLiteral("ellipsis"), 12, QFont::Medium, this);
    m_sessionButton->setFrameSide(26);
    m_sessionButton->setAccessibleName(QStringLiteral("Session actions"));
    m_sessionMenu = new QMenu(this);
    m_sessionButton->setMenu(m_sessionMenu);
    row->addWidget(m_sessionButton);

    m_close = new CloseButton(this);
    row->addWidget(m_close);

    connect(m_workspaceMenu, &QMenu::aboutToShow, this, &RunPanelHeader::rebuildWorkspaceMenu);
    connect(m_modeMenu, &QMenu::aboutToShow, this, &RunPanelHeader::rebuildModeMenu);
    connect(m_sessionMenu, &QMenu::aboutToShow, this, &RunPanelHeader::rebuildSessionMenu);
    // Signal to signal: the header closes nothing itself, and the session is left running, unlike
    // with endSession().
    connect(m_close, &QAbstractButton::clicked, &m_model, &RunPanelModel::closeRequested);
    connect(&m_model, &RunPanelModel::workspaceChanged, this, &RunPanelHeader::refreshWorkspace);
    // Connecting once is enough, because the model takes its controller in its constructor and
    // does not replace it. It can be null once the session is forgotten.
    if (ACPSessionController* controller = m_model.controller()) {
        connect(controller, &ACPSessionController::availableModesChanged, this, &RunPanelHeader::refreshModes);
        connect(controller, &ACPSessionController::currentModeIdChanged, this, &RunPanelHeader::refreshModes);
        connect(controller, &ACPSessionController::turnEndingChanged, this, &RunPanelHeader::refresh);
    }
    // The workspace may still be empty here; appear() sets it later and emits workspaceChanged,
    // which fills the button in.
    refresh();
}

void RunPanelHeader::refresh() {
    const RunPanelModel::Phase phase = m_model.phase();
    m_status->setFullText(RunPanelModel::statusText(phase, m_model.turnEnding()));
    m_dot->setColor(RunPanelModel::statusColor(phase, m_model.turnEnding()));
    refreshWorkspace();
    refreshModes();
}

void RunPanelHeader::refreshWorkspace() {
    const QString& workspace = m_model.workspace();
    const QString name = WorkspaceMemory::workspaceDisplayName(workspace);
    m_workspaceButton->setText(name);
    m_workspaceButton->setToolTip(plainToolTip(QStringLiteral("Workspace: ") + workspace));
    m_workspaceButton->setAccessibleName(QStringLiteral("Workspace: ") + name);
    // The new text changes the button's size hint, so the row's layout has to be told to ask for
    // it again.
    m_workspaceButton->updateGeometry();
}

void RunPanelHeader::refreshModes() {
    ACPSessionController* controller = m_model.controller();
    const bool hasModes = controller && !controller->availableModes().isEmpty();
    // Done before the null check, so that a lost controller hides the button too. Its old text
    // then stays, but out of sight.
    m_modeButton->setVisible(hasModes);
    if (!controller)
        return;
    const QString name = controller->currentModeName();
    m_modeButton->setText(name);
    m_modeButton->setAccessibleName(QStringLiteral("Permission mode: ") + name);
    m_modeButton->updateGeometry();
}

void RunPanelHeader::rebuildWorkspaceMenu() {
    // Clearing deletes the actions the menu owns, and their connections go with them, so repeated
    // openings don't pile up handlers.
    m_workspaceMenu->clear();
    const auto entries = RunPanelModel::workspaceEntries(m_model.vaultFolders(), WorkspaceMemory::recentWorkspaces(),
                                                         m_model.workspace());
    for (const RunPanelModel::WorkspaceEntry& entry : entries) {
        QAction* action = m_workspaceMenu->addAction(menuText(entry.label));
        // The raw path, since the action's text is a display name with "&" doubled.
        action->setData(entry.path);
        action->setToolTip(plainToolTip(entry.path));
        if (entry.isCurrent)
            action->setIcon(checkmarkIcon(this));
        // The path is captured by value because the entries are gone by the time an action is
        // triggered. Picking the checked folder does nothing, as chooseWorkspace() ignores the
        // current path; another one restarts the session there.
        connect(action, &QAction::triggered, &m_model, [this, path = entry.path] { m_model.chooseWorkspace(path); });
    }
    m_workspaceMenu->addSeparator();
    QAction* choose = m_workspaceMenu->addAction(RunPanelModel::chooseFolderText);
    connect(choose, &QAction::triggered, this, &RunPanelHeader::pickWorkspaceFolder);
}

void RunPanelHeader::rebuildModeMenu() {
    m_modeMenu->clear();
    ACPSessionController* controller = m_model.controller();
    if (!controller)
        return;
    for (const RunPanelModel::ModeEntry& mode :
         RunPanelModel::modeEntries(controller->availableModes(), controller->currentModeId())) {
        QAction* action = m_modeMenu->addAction(menuText(mode.name));
        action->setData(mode.id);
        action->setToolTip(plainToolTip(mode.description));
        if (mode.isCurrent)
            action->setIcon(checkmarkIcon(this));
        // The button's label is not changed here: it follows when the controller reports
        // currentModeIdChanged.
        connect(action, &QAction::triggered, &m_model, [this, id = mode.id] { m_model.setMode(id); });
    }
}

void RunPanelHeader::rebuildSessionMenu() {
    m_sessionMenu->clear();
    QAction* restart = m_sessionMenu->addAction(QStringLiteral("Start over"));
    connect(restart, &QAction::triggered, &m_model, &RunPanelModel::restartSession);
    // The phase picks the wording alone; "End session" and "Clear session" both run endSession().
    QAction* end = m_sessionMenu->addAction(RunPanelModel::endSessionTitle(m_model.phase()));
    connect(end, &QAction::triggered, &m_model, &RunPanelModel::endSession);
}

void RunPanelHeader::pickWorkspaceFolder() {
    // The dialog deletes itself on closing, which clears the QPointer. The visibility check covers
    // the time between its closing and that deletion, when a new dialog may already be opened.
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        return;
    }
    auto* dialog = new QFileDialog(this, RunPanelModel::chooseFolderMessage, m_model.workspace());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, RunPanelModel::useFolderText);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog = dialog;
    // Emitted when a folder is accepted, so cancelling leaves the workspace and its session as
    // they are.
    connect(dialog, &QFileDialog::fileSelected, &m_model, &RunPanelModel::chooseWorkspace);
    // Opened, not run: the GUI thread goes on while the user picks.
    dialog->open();
}

} // namespace vantle
