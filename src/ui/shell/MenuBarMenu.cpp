/*
 * Builds the tray menu from a set of callbacks and finds its entries again by their shown titles.
 * An entry whose callback is empty is still listed, but disabled.
 */
#include "MenuBarMenu.h"

namespace vantle {

MenuBarMenu::MenuBarMenu(Actions actions, QWidget* parent) : QMenu(parent) {
    // Each item with its own letter, as in the menu bar.
    auto add = [this](const QString& title, const std::function<void()>& run, const QKeySequence& key = {}) {
        QAction* action = addAction(title);
        action->setShortcut(key);
        if (run)
            connect(action, &QAction::triggered, this, [run] { run(); });
        else
            action->setEnabled(false);
    };
    add(QStringLiteral("&Open Board"), actions.openBoard);
    // This wrapper is never an empty function, so add leaves the entry enabled even when both
    // callbacks inside are missing.
    add(QStringLiteral("&Capture Snippet"), [actions] {
        // The main window first, then the capture.
        if (actions.openBoard)
            actions.openBoard();
        if (actions.captureSnippet)
            actions.captureSnippet();
    });
    addSeparator();
    add(QStringLiteral("&Settings\u2026"), actions.openSettings, QKeySequence(QStringLiteral("Ctrl+,")));
    add(QStringLiteral("Check for &Updates\u2026"), actions.checkForUpdates);
    add(QStringLiteral("&About vantle"), actions.openAbout);
    add(QStringLiteral("&Quit vantle"), actions.quit, QKeySequence(QStringLiteral("Ctrl+Q")));
}

// The text "&Open Board" matches the title "Open Board". Separators have empty text, so an empty
// title would find the first of them.
QAction* MenuBarMenu::entry(const QString& title) const {
    for (QAction* action : actions()) {
        if (QString(action->text()).remove(u'&') == title)
            return action;
    }
    return nullptr;
}

} // namespace vantle
