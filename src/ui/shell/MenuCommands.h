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
    QList<QAction*> fileCommandActions() const { return living(m_fileActions); }
    // The commands of the program rather than of the main window (About,
    // updates, Settings, Quit, the capture): their keys act from every window
    // the actions are added to.
    QList<QAction*> applicationActions() const { return living(m_applicationActions); }

private:
    enum class Scope { window, application };
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> run,
                 Scope scope = Scope::window);
    void refreshEnabled();
    void refreshTextActions();
    void focusChanged(QWidget* old, QWidget* now);
    // What the Edit items act on: the focused widget, or the one that had
    // the focus before the menu bar took it (a menu opened by its keys).
    QWidget* textTarget() const;
    static bool isMenu(const QWidget* widget);

    static QList<QAction*> living(const QList<QPointer<QAction>>& actions);
    void forgetGoneActions();

    ShellContext m_context;
    Hooks m_hooks;
    // Every action belongs to the menus of a main window, which can go while
    // the commands stay (a window made again, the program's end): the store's
    // signals, focus changes and windows shown later must not reach them.
    QList<QPointer<QAction>> m_actions;
    QList<QPointer<QAction>> m_fileActions;
    QList<QPointer<QAction>> m_applicationActions;
    QList<std::pair<QPointer<QAction>, FocusedTextCommands::Command>> m_textActions;
    // The last focus outside the menus.
    QPointer<QWidget> m_textFocus;
};

} // namespace vantle
