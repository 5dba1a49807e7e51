#pragma once

#include "FocusedTextCommands.h"
#include "ShellContext.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vantle {

// The main window's menu commands. Each calls a store operation, writes one
// of the store's pending fields, or calls another long-lived object; only
// the four file commands change their enabled state, with the store's
// active section.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> openAbout;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        // Empty while the capture is not part of the program: the item is
        // then disabled.
        std::function<void()> captureSelection;
        // Shows the folder chooser; its answer goes to BoardStore::addFolder.
        std::function<void()> chooseFolder;
        std::function<void()> quit;
    };

    MenuCommands(ShellContext context, Hooks hooks, QObject* parent = nullptr);

    // Fills `bar` with the menus: vantle, File, Edit, View.
    void populate(QMenuBar* bar);
    // The action titled `title` (as shown, without mnemonics), or nullptr.
    QAction* action(const QString& title) const;
    const QList<QAction*>& fileCommandActions() const { return m_fileActions; }
    // The commands of the program rather than of the main window (About,
    // updates, Settings, Quit, the capture): their keys act from every window
    // the actions are added to.
    const QList<QAction*>& applicationActions() const { return m_applicationActions; }

private:
    enum class Scope { window, application };
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> run,
                 Scope scope = Scope::window);
    void refreshEnabled();
    void refreshTextActions();

    ShellContext m_context;
    Hooks m_hooks;
    QList<QAction*> m_actions;
    QList<QAction*> m_fileActions;
    QList<QAction*> m_applicationActions;
    // Guarded: focus changes still arrive while the window and its menus go.
    QList<std::pair<QPointer<QAction>, FocusedTextCommands::Command>> m_textActions;
};

} // namespace vantle
