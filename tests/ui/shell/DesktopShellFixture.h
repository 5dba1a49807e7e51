/*
 * Runs menu commands inside the test process: SetUp builds them on hooks that only count, so a
 * quit or settings request raises a number, and showMain puts a window over the same context and
 * commands.
 */
#pragma once

// The shell as a desktop program: a main window over the shell fixture, the
// hooks of its menu commands, and the menus and messages it shows.
#include "ShellFixture.h"

#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <memory>

namespace vantle::test {

inline QMenu* openMenu(QMenuBar* bar) {
    for (QAction* action : bar->actions()) {
        // An action without a submenu has a null menu, hence the check first; only the bar's own
        // menus are looked at, not nested ones.
        if (action->menu() && action->menu()->isVisible())
            return action->menu();
    }
    return nullptr;
}

inline QMessageBox* shownMessage() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

class DesktopShell : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        hooks.quit = [this] { ++quits; };
        hooks.openSettings = [this] { ++settingsOpened; };
        commands = std::make_unique<MenuCommands>(*context, hooks);
    }
    void TearDown() override {
        // Boxes go while the window still exists; one parented to it leaves its child list, so it
        // isn't deleted twice.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                delete widget;
        }
    }
    MainWindow& showMain() {
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->show();
        // EXPECT, since ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    MenuCommands::Hooks hooks;
    int quits = 0;
    int settingsOpened = 0;
    // A second showMain replaces this, leaving earlier references dangling.
    std::unique_ptr<MainWindow> window;
};

} // namespace vantle::test
