/*
 * Builds the shell's objects afresh for each test and gives the tests a main window to show and a
 * place to save pictures. SetUp works from the bottom up: the store comes first, then the session
 * and the updater, then the state and the context that are built from them. The menu commands wait
 * until a window is asked for. A derived fixture must set its two flags before it calls SetUp,
 * since they are read only there.
 */
#pragma once

#include "account/UpdaterController.h"
#include "account/UserSession.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/StoreServices.h"
#include "support/TaskProbe.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"
#include "ui/shell/AppShellState.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/ShellContext.h"

#include "../../account/FakeKeychain.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// A loaded, seeded board in memory, a session on a fake keychain, an updater
// that never fetches, and the shell's state over them.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        store = std::make_unique<BoardStore>(true, withIndexer ? servicesWithWatcher() : quietServices());
        // The load is awaited to its end before the seeding, so the cards go into a loaded board.
        if (loadsTheBoard) {
            await(store->loadBoard());
            store->seedFirstTimeCards(std::nullopt, defaults);
        }
        session = std::make_unique<UserSession>(KeychainStore(keychain, QStringLiteral("vantle")), defaults);
        updater = std::make_unique<UpdaterController>(
            Updater::Configuration{}, [](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray(); }, defaults);
        state = std::make_unique<AppShellState>(*store, *session, defaults);
        context = std::make_unique<ShellContext>(ShellContext{*store, *session, *state, *updater});
    }

    // The main window past the first run, shown at `size`.
    std::unique_ptr<MainWindow> showMainWindow(QSize size) {
        // Commands a test has already made, perhaps with hooks, are kept; otherwise they are made
        // with empty hooks.
        if (!commands)
            commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
        session->setOnboardingCompleted(true);
        auto window = std::make_unique<MainWindow>(*context, *commands, false);
        window->resize(size);
        window->show();
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return window;
    }

    // Any card of the seeded board.
    QString someCardId() const {
        const QList<Card> cards = store->allCards();
        // An empty board gives an empty id, not a failure.
        return cards.isEmpty() ? QString() : cards.first().id;
    }

    static QString screenshotPath(const QString& screen, const QString& state) {
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        // The scheme is part of the name so that a test run in both appearances keeps both
        // pictures: "main" and "scanning" give main-scanning-dark.png and main-scanning-light.png.
        const QString scheme = Appearance::shared().scheme() == ColorScheme::dark ? "dark" : "light";
        return dir + screen + u'-' + state + u'-' + scheme + QStringLiteral(".png");
    }
    static void save(QWidget& widget, const QString& screen, const QString& state) {
        const QImage image = widget.grab().toImage();
        EXPECT_TRUE(image.save(screenshotPath(screen, state)));
    }

    // Set by a fixture before SetUp: the start-up's tests load the board
    // themselves; the folders' indexer makes new files openable.
    bool loadsTheBoard = true;
    bool withIndexer = false;
    FakeKeychain keychain;
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
    // Members are destroyed in reverse order, so the commands and the context go before the state,
    // session and store they were built from. Keep a new member below whatever it uses.
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<UpdaterController> updater;
    std::unique_ptr<AppShellState> state;
    std::unique_ptr<ShellContext> context;
    std::unique_ptr<MenuCommands> commands;
};

} // namespace vantle::test
