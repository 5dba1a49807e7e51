#pragma once

#include "RunPanelModel.h"

#include <QPointer>
#include <QWidget>

#include <QFileDialog>
#include <QMenu>

namespace vantle {

class CloseButton;
class MenuLabelButton;
class SymbolView;
class ThemedLabel;

// The run panel's top row: the card's title and the run's status, then the
// workspace, permission-mode and session menus and the close button.
class RunPanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit RunPanelHeader(RunPanelModel& model, QWidget* parent = nullptr);

    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* statusLabel() const { return m_status; }
    SymbolView* statusDot() const { return m_dot; }
    MenuLabelButton* workspaceButton() const { return m_workspaceButton; }
    MenuLabelButton* modeButton() const { return m_modeButton; }
    MenuLabelButton* sessionButton() const { return m_sessionButton; }
    CloseButton* closeButton() const { return m_close; }
    QMenu* workspaceMenu() const { return m_workspaceMenu; }
    QMenu* modeMenu() const { return m_modeMenu; }
    QMenu* sessionMenu() const { return m_sessionMenu; }
    // The folder dialog while it is open.
    QFileDialog* folderDialog() const { return m_dialog; }

    // Fills the menus as they are about to show.
    void rebuildWorkspaceMenu();
    void rebuildModeMenu();
    void rebuildSessionMenu();
    // Opens the folder dialog without waiting for it.
    void pickWorkspaceFolder();

    void refresh();

private:
    void refreshWorkspace();
    void refreshModes();

    RunPanelModel& m_model;
    SymbolView* m_dot = nullptr;
    ThemedLabel* m_title = nullptr;
    ThemedLabel* m_status = nullptr;
    MenuLabelButton* m_workspaceButton = nullptr;
    MenuLabelButton* m_modeButton = nullptr;
    MenuLabelButton* m_sessionButton = nullptr;
    CloseButton* m_close = nullptr;
    QMenu* m_workspaceMenu = nullptr;
    QMenu* m_modeMenu = nullptr;
    QMenu* m_sessionMenu = nullptr;
    QPointer<QFileDialog> m_dialog;
};

} // namespace vantle
