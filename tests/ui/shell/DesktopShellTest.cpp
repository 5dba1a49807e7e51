// The shell as a desktop program: menus from the keyboard, the program's
// commands from every window, the settings window's keys, texts and theme
// picker, the update check's answer, the desktop's colour scheme, disabled
// menu items, the tray glyph's colour, the installed icon and the
// inspector's move.
#include "ShellFixture.h"

#include "support/Ed25519TestKey.h"
#include "support/LocalServerSupport.h"
#include "support/ManualAnimationClock.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"
#include "capture/ShortcutName.h"
#include "capture/ShortcutSettings.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "ui/components/AppearancePreference.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/TextEditingKeys.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/DesktopColorScheme.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarMenu.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/SchemeHandlerRegistration.h"
#include "ui/shell/SettingsWindow.h"
#include "ui/shell/TrayHost.h"
#include "ui/shell/UpdateCheckPrompt.h"
#include "ui/profile/UpdatesSettingsModel.h"
#include "ui/profile/UpdatesSettingsView.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardInspectorModel.h"
#include "ui/shell/VantleApp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDialog>
#include <QFile>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

QMenu* openMenu(QMenuBar* bar) {
    for (QAction* action : bar->actions()) {
        if (action->menu() && action->menu()->isVisible())
            return action->menu();
    }
    return nullptr;
}

QMessageBox* shownMessage() {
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
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                delete widget;
        }
    }
    MainWindow& showMain() {
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    MenuCommands::Hooks hooks;
    int quits = 0;
    int settingsOpened = 0;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(DesktopShell, MenusOpenFromTheKeyboardAndKeepTheirTexts) {
    MainWindow& main = showMain();
    QMenuBar* bar = main.menuBar();
    QStringList shown;
    for (QAction* menu : bar->actions())
        shown.append(QString(menu->text()).remove(u'&'));
    EXPECT_EQ(shown, QStringList({"vantle", "File", "Edit", "View"}));

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* opens;
    } presses[] = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "File"},
        {"Alt+E", Qt::Key_E, Qt::AltModifier, "Edit"},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, "View"},
        {"F10", Qt::Key_F10, Qt::NoModifier, "vantle"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        QTest::keyClick(&main, press.key, press.modifiers);
        ASSERT_TRUE(waitUntil([&] { return openMenu(bar) != nullptr; }, 3000));
        EXPECT_EQ(QString(openMenu(bar)->title()).remove(u'&'), press.opens);
        QTest::keyClick(openMenu(bar), Qt::Key_Escape);
        waitUntil([&] { return openMenu(bar) == nullptr; }, 2000);
        // Escape leaves the bar focused; a second one hands the keys back.
        QTest::keyClick(bar, Qt::Key_Escape);
        main.activateWindow();
    }
}

TEST_F(DesktopShell, EveryMenuItemHasAMnemonicAndAltAloneShowsTheBar) {
    MainWindow& main = showMain();
    QMenuBar* bar = main.menuBar();
    int trayOpened = 0;
    MenuBarMenu::Actions trayActions;
    trayActions.openBoard = [&] { ++trayOpened; };
    trayActions.captureSnippet = [] {};
    trayActions.openSettings = [] {};
    trayActions.checkForUpdates = [] {};
    trayActions.openAbout = [] {};
    trayActions.quit = [] {};
    MenuBarMenu tray(trayActions);
    QList<QMenu*> menus{&tray};
    for (QAction* menu : bar->actions())
        menus.append(menu->menu());
    for (QMenu* menu : menus) {
        QSet<QChar> letters;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            const qsizetype at = text.indexOf(u'&');
            ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << text.toStdString() << " has no mnemonic";
            const QChar letter = text.at(at + 1).toLower();
            EXPECT_FALSE(letters.contains(letter)) << text.toStdString() << " repeats a letter of its menu";
            letters.insert(letter);
        }
    }

    // With File open, "n" is New Card.
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return openMenu(bar) != nullptr; }, 3000));
    QTest::keyClick(openMenu(bar), Qt::Key_N);
    EXPECT_TRUE(waitUntil([&] { return store->pendingComposerColumnId().has_value(); }, 3000));
    waitUntil([&] { return openMenu(bar) == nullptr; }, 2000);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // With the tray menu open, "o" is Open Board.
    tray.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
    QTest::keyClick(&tray, Qt::Key_O);
    EXPECT_TRUE(waitUntil([&] { return trayOpened == 1; }, 3000)) << "\"o\" in the tray menu did nothing";
    tray.hide();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Alt pressed and let go alone: the bar takes the keys and its first
    // menu shows chosen.
    const QRect first = bar->actionGeometry(bar->actions().first());
    const QImage before = bar->grab(first).toImage();
    QTest::keyPress(&main, Qt::Key_Alt);
    QTest::keyRelease(&main, Qt::Key_Alt);
    ASSERT_TRUE(waitUntil([&] { return bar->hasFocus(); }, 3000)) << "Alt alone did not focus the menu bar";
    EXPECT_NE(bar->grab(first).toImage(), before) << "the focused menu bar shows nothing";
    QTest::keyClick(bar, Qt::Key_Escape);
}

TEST_F(DesktopShell, EditItemsActOnTheFocusedText) {
    MainWindow& main = showMain();
    auto* field = new QLineEdit(&main);
    auto* button = new QPushButton(QStringLiteral("Elsewhere"), &main);
    field->setGeometry(10, 200, 200, 24);
    button->setGeometry(10, 240, 100, 24);
    field->show();
    button->show();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, "hello world");
    const auto run = [&](const char* title) {
        QAction* action = commands->action(QString::fromUtf8(title));
        EXPECT_TRUE(action) << title;
        if (!action)
            return;
        EXPECT_TRUE(action->isEnabled()) << title;
        action->trigger();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    run("Select All");
    EXPECT_EQ(field->selectedText(), "hello world");
    run("Cut");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello world");
    run("Undo");
    EXPECT_EQ(field->text(), "hello world");
    run("Redo");
    EXPECT_EQ(field->text(), "");
    run("Paste");
    EXPECT_EQ(field->text(), "hello world");
    field->setSelection(0, 5);
    QApplication::clipboard()->clear();
    run("Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");

    // Nothing to act on without a focused text.
    button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }, 2000));
    for (const char* title : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
        EXPECT_FALSE(commands->action(QString::fromUtf8(title))->isEnabled()) << title;
    // A read-only text can be copied, not changed.
    field->setReadOnly(true);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    EXPECT_TRUE(commands->action("Copy")->isEnabled());
    EXPECT_FALSE(commands->action("Paste")->isEnabled());
}

// Opened by its keys, the Edit menu acts on the text that had the focus
// before the menu bar took it, as it does opened by a click.
TEST_F(DesktopShell, EditItemsOpenedByKeysActOnTheTextThatHadTheFocus) {
    TextEditingKeys::install(); // as the program has it
    MainWindow& main = showMain();
    QMenuBar* bar = main.menuBar();
    auto* field = new QLineEdit(&main);
    field->setGeometry(10, 200, 200, 24);
    field->show();
    const struct {
        const char* name;
        QList<QPair<Qt::Key, Qt::KeyboardModifiers>> opening;
    } openings[] = {
        {"Alt+E", {{Qt::Key_E, Qt::AltModifier}}},
        {"F10, then right twice", {{Qt::Key_F10, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}}}},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        field->setText(QStringLiteral("alpha beta"));
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
        field->setSelection(6, 4);
        QApplication::clipboard()->clear();

        for (const auto& [key, modifiers] : opening.opening) {
            QWidget* to = openMenu(bar) ? openMenu(bar) : QApplication::focusWidget();
            QTest::keyClick(to, key, modifiers);
        }
        ASSERT_TRUE(waitUntil([&] { return openMenu(bar) != nullptr; }, 3000));
        ASSERT_EQ(QString(openMenu(bar)->title()).remove(u'&'), "Edit");
        for (const char* title : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"})
            EXPECT_TRUE(commands->action(QString::fromUtf8(title))->isEnabled()) << title;
        // "C": Copy.
        QTest::keyClick(openMenu(bar), Qt::Key_C);
        EXPECT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == "beta"; }, 3000))
            << QApplication::clipboard()->text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return main.focusWidget() == field; }, 2000)) << "the keys did not come back";
        EXPECT_EQ(field->text(), "alpha beta");
    }
}

TEST_F(DesktopShell, ProgramCommandsAreApplicationWideAndTheOthersWindowWide) {
    showMain();
    const QList<QAction*> everywhere = commands->applicationActions();
    QStringList titles;
    for (QAction* action : everywhere) {
        titles.append(QString(action->text()).remove(u'&'));
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << action->text().toStdString();
    }
    EXPECT_TRUE(titles.contains("Quit vantle"));
    EXPECT_TRUE(titles.contains("Settings\u2026"));
    EXPECT_EQ(commands->action("New Card")->shortcutContext(), Qt::WindowShortcut);
}

// The actions live in a main window's menus; the commands outlive it. The
// store's section change, a focus change and a window shown later reach
// only the actions of a window still there.
TEST_F(DesktopShell, CommandsOutliveTheWindowWhoseMenusHoldThem) {
    showMain();
    ASSERT_FALSE(commands->applicationActions().isEmpty());
    window.reset();
    store->setActiveSection(AppSection::files);
    QWidget other;
    other.show();
    other.addActions(commands->applicationActions());
    EXPECT_TRUE(commands->applicationActions().isEmpty());
    EXPECT_TRUE(commands->fileCommandActions().isEmpty());
    EXPECT_EQ(commands->action("Rename"), nullptr);

    // A window made again gets its own, which follow the store.
    showMain();
    ASSERT_TRUE(commands->action("Rename"));
    EXPECT_TRUE(commands->action("Rename")->isEnabled());
    store->setActiveSection(AppSection::board);
    EXPECT_FALSE(commands->action("Rename")->isEnabled());
    EXPECT_EQ(commands->fileCommandActions().size(), 4);
}

// The program itself hands its commands to each window it shows: Ctrl+,
// opens the settings from the about window and from a sheet that blocks
// the main window (and with it the menu bar's keys).
TEST(DesktopProgramCommands, ActFromEveryWindowOfTheProgram) {
    VantleApp::Options options;
    options.mcpPort = test::freeLoopbackPort();
    options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
    VantleApp app(options);
    app.openMainWindow();
    ASSERT_TRUE(app.mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.mainWindow()));

    QAction* about = app.menuCommands().action("About vantle");
    ASSERT_TRUE(about);
    about->trigger();
    QWidget* aboutWindow = app.aboutWindow();
    ASSERT_TRUE(aboutWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(aboutWindow));
    aboutWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(aboutWindow));
    QTest::keyClick(aboutWindow, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(app.settingsWindow());
    EXPECT_TRUE(app.settingsWindow()->isVisible()) << "Ctrl+, in the about window did nothing";
    app.settingsWindow()->hide();
    aboutWindow->hide();

    QDialog sheet(app.mainWindow());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(app.settingsWindow()->isVisible()) << "Ctrl+, in a sheet did nothing";
    app.settingsWindow()->hide();
}

// Quit with a card open whose description was typed in and whose other
// text is offered: the user's text is written while the windows are whole,
// and the program goes without a fault.
TEST(DesktopProgramQuit, AnOpenCardsEditIsWrittenBeforeTheWindowsGo) {
    Defaults::standard().setBool(QStringLiteral("onboardingCompleted"), true);
    VantleApp::Options options;
    options.mcpPort = test::freeLoopbackPort();
    options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
    auto app = std::make_unique<VantleApp>(options);
    BoardStore& store = app->store();
    await(store.loadBoard());
    ASSERT_FALSE(store.columns().isEmpty());
    store.addCard(QStringLiteral("Open at quit"), store.columns().first().id, CardSource::granola);
    ASSERT_FALSE(store.allCards().isEmpty());
    const QString id = store.allCards().last().id;
    app->openMainWindow();
    ASSERT_TRUE(app->mainWindow() && app->mainWindow()->shell());
    AppShellView& shell = *app->mainWindow()->shell();
    store.setSelectedCardId(id);
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() != nullptr; }));
    auto* view = qobject_cast<CardDetailInspector*>(shell.inspector());
    ASSERT_TRUE(view);
    CardInspectorModel& inspector = view->model();
    using Field = CardInspectorModel::TextField;
    inspector.setFieldFocused(Field::description, true);
    inspector.setDescription(QStringLiteral("Mine, typed before quitting"));
    Card theirs = *store.db().fetchCard(id);
    theirs.description = QStringLiteral("An agent's");
    store.db().updateCard(theirs);
    await(store.reload());
    ASSERT_TRUE(waitUntil([&] { return inspector.outsideChange(Field::description).has_value(); }));

    const std::shared_ptr<DatabaseManager> db = store.sharedDb();
    app.reset();
    EXPECT_EQ(db->fetchCard(id)->description, "Mine, typed before quitting");
}

TEST_F(DesktopShell, SettingsWindowKeysTextsAndVisibleThemeChoice) {
    Updater& updaterObject = updater->updater();
    for (const auto& [name, key, modifiers] :
         {std::tuple{"Escape", Qt::Key_Escape, Qt::KeyboardModifiers()},
          std::tuple{"Ctrl+W", Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        SCOPED_TRACE(name);
        SettingsWindow settings(updaterObject, defaults);
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QTest::keyClick(&settings, key, modifiers);
        EXPECT_FALSE(settings.isVisible());
    }

    SettingsWindow settings(updaterObject, defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_EQ(settings.checkNowButton()->text(), "Check Now");
    EXPECT_EQ(settings.automaticChecksBox()->text(), "Automatically check for updates");
    EXPECT_EQ(settings.lastCheckedLabel()->text(), "Last checked: Never");
    const double march5 = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc()).toSecsSinceEpoch();
    QString checked =
        SettingsWindow::lastCheckedText(march5, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());
    checked.replace(QChar(0x202f), u' '); // locale data differ in the space before PM
    EXPECT_EQ(checked, "Last checked: Mar 5, 2026, 2:07 PM");
    // A check that lands while the window is open shows at once.
    defaults.setNumber(Updater::kLastCheckDateKey, march5);
    EXPECT_TRUE(settings.lastCheckedLabel()->text().startsWith("Last checked: Mar 5, 2026"));

    // The picked segment stands apart from the others, in both appearances.
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        // The palette reaches the window's labels through its events.
        ASSERT_TRUE(test::waitUntil([&] {
            return settings.automaticChecksBox()->palette().color(QPalette::WindowText) ==
                   Theme::textPrimary().resolved(scheme);
        })) << "the labels keep the other appearance's colour";
        const QImage image = settings.grab().toImage();
        auto centreOf = [&](AppearancePreference preference) {
            QAbstractButton* button = settings.appearanceButton(preference);
            return image.pixelColor(button->mapTo(&settings, QPoint(6, button->height() / 2)));
        };
        const QColor picked = centreOf(AppearancePreference::dark);
        const QColor other = centreOf(AppearancePreference::light);
        const int distance = std::abs(picked.red() - other.red()) + std::abs(picked.green() - other.green()) +
                             std::abs(picked.blue() - other.blue());
        EXPECT_GT(distance, 120) << picked.name().toStdString() << " vs " << other.name().toStdString();
    }

    // Picking a theme as a person does, by its segment: Light turns the
    // window light; System follows the desktop, dark or light.
    const auto pick = [&](AppearancePreference preference, ColorScheme shown) {
        QTest::mouseClick(settings.appearanceButton(preference), Qt::LeftButton);
        EXPECT_TRUE(settings.appearanceButton(preference)->isChecked());
        EXPECT_EQ(Appearance::shared().scheme(), shown);
        return test::settledGrab(settings);
    };
    appearance::desktopSchemeChanged(ColorScheme::dark, defaults);
    Appearance::shared().setScheme(ColorScheme::dark);
    const QImage light = pick(AppearancePreference::light, ColorScheme::light);
    EXPECT_EQ(defaults.string(appearance::kPreferenceKey), "light");
    EXPECT_TRUE(light.save(screenshotPath("settings", "theme-light")));
    const QImage systemDark = pick(AppearancePreference::system, ColorScheme::dark);
    EXPECT_TRUE(systemDark.save(screenshotPath("settings", "theme-system")));
    appearance::desktopSchemeChanged(ColorScheme::light, defaults);
    ASSERT_EQ(Appearance::shared().scheme(), ColorScheme::light) << "System follows the desktop";
    const QImage systemLight = test::settledGrab(settings);
    EXPECT_TRUE(systemLight.save(screenshotPath("settings", "theme-system")));
    // Light picked and System on a light desktop look alike but for the
    // segment that is checked.
    EXPECT_NE(systemLight, light);
    appearance::desktopSchemeChanged(ColorScheme::dark, defaults);
    pick(AppearancePreference::dark, ColorScheme::dark);
}

namespace {
// A signing key of the test's own, for feeds the updater trusts.
struct FeedKey : test::Ed25519TestKey {
    QString publicKeyText() const { return QString::fromLatin1(publicKey().toBase64()); }
};
} // namespace

TEST_F(DesktopShell, UpdateCheckTellsWhatItFound) {
    FeedKey key;
    const QByteArray newer =
        R"({"version": "9.0.0", "url": "https://example.org/9.0.0", "notes": "Faster."})";
    const QByteArray same = R"({"version": "1.0.0", "url": "https://example.org/1.0.0"})";
    auto serving = [&key](QByteArray feed) -> Updater::Fetch {
        return [feed, signature = key.sign(feed)](QUrl url) -> QCoro::Task<QByteArray> {
            co_return url.path().endsWith(".sig") ? signature : feed;
        };
    };
    const Updater::Fetch failing = [](QUrl) -> QCoro::Task<QByteArray> {
        throw Error(QStringLiteral("The update server answered with status 503"));
        co_return QByteArray();
    };
    const Updater::Configuration configured{"https://updates.example.org/feed.json", key.publicKeyText(),
                                            "1.0.0"};
    const struct {
        const char* name;
        Updater::Configuration configuration;
        Updater::Fetch fetch;
        QString text;
        bool offersRelease;
    } cases[] = {
        {"no feed configured", Updater::Configuration{{}, key.publicKeyText(), "1.0.0"}, serving(newer),
         "The update feed is not set (updateFeedUrl in ", false},
        {"server error", configured, failing,
         "Couldn't check for updates: The update server answered with status 503", false},
        {"up to date", configured, serving(same), "You're up to date.", false},
        {"newer version", configured, serving(newer), "Version 9.0.0 is available.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> opened;
        UpdaterController controller(c.configuration, c.fetch, defaults, [&opened](const QUrl& url) {
            opened.append(url);
            return true;
        });
        UpdateCheckPrompt::run(controller.updater(), nullptr);
        ASSERT_TRUE(waitUntil([] { return shownMessage() != nullptr; }, 5000));
        QMessageBox* box = shownMessage();
        EXPECT_TRUE(box->text().startsWith(c.text)) << box->text().toStdString();
        QAbstractButton* view = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == UpdateCheckPrompt::kViewRelease)
                view = button;
        }
        EXPECT_EQ(view != nullptr, c.offersRelease);
        if (view) {
            view->click();
            EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.org/9.0.0")}));
        }
        delete box;
    }
}

// The background check at start: at most once a day, and it asks about a
// version once; the Updates pane still shows what it found. Each step is a
// start of the program at the given time with the feed then served.
TEST_F(DesktopShell, BackgroundCheckAsksAboutEachNewVersionOnceAndAtMostDaily) {
    FeedKey key;
    const auto feed = [](const char* version) {
        return QByteArray(R"({"version": ")") + version + R"(", "url": "https://example.org/)" + version + R"("})";
    };
    const double day = Updater::kCheckInterval;
    const double t0 = 1'800'000'000;
    const struct {
        const char* name;
        double at;
        QByteArray feed;
        bool checks;
        bool asks;
    } starts[] = {
        {"first start, up to date", t0, feed("1.0.0"), true, false},
        {"an hour later a new version is out, but the day is not over", t0 + 3600, feed("9.0.0"), false, false},
        {"a day later: found, and asked about", t0 + day, feed("9.0.0"), true, true},
        {"the next start, a day on: still out, not asked again", t0 + 2 * day + 1, feed("9.0.0"), true, false},
        {"a newer one still: asked", t0 + 3 * day + 2, feed("9.1.0"), true, true},
    };
    defaults.remove(Updater::kLastCheckDateKey);
    defaults.remove(Updater::kAnnouncedVersionKey);
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        Clock::setSourceForTesting([now = start.at] { return now; });
        int fetches = 0;
        QList<QUrl> opened;
        UpdaterController controller(
            Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
            [&fetches, served = start.feed, signature = key.sign(start.feed)](QUrl url) -> QCoro::Task<QByteArray> {
                ++fetches;
                co_return url.path().endsWith(".sig") ? signature : served;
            },
            defaults, [&opened](const QUrl& url) {
                opened.append(url);
                return true;
            });
        Updater& updaterObject = controller.updater();
        UpdatesSettingsView pane(updaterObject, {});
        pane.resize(600, 400);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

        // As the program's launch does it.
        EXPECT_EQ(updaterObject.isBackgroundCheckDue(), start.checks);
        if (updaterObject.isBackgroundCheckDue()) {
            UpdateCheckPrompt::announceBackgroundCheck(updaterObject, [] { return nullptr; });
            updaterObject.start();
        }
        ASSERT_TRUE(waitUntil([&] { return updaterObject.status() != Updater::Status::checking; }, 5000));
        spin(50);
        EXPECT_EQ(fetches, start.checks ? 2 : 0);
        QMessageBox* box = shownMessage();
        ASSERT_EQ(box != nullptr, start.asks);
        const bool found = start.checks && updaterObject.status() == Updater::Status::updateAvailable;
        EXPECT_EQ(pane.viewReleaseButton()->isVisible(), found) << "the pane tells of a found version either way";
        EXPECT_EQ(pane.outcomeLabel()->isVisible(), found);
        if (start.checks)
            EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(start.at));
        if (!box)
            continue;
        EXPECT_EQ(box->text(), updaterObject.statusMessage());
        QTest::mouseClick(pane.viewReleaseButton(), Qt::LeftButton);
        EXPECT_EQ(opened, QList<QUrl>({updaterObject.availableRelease()->pageUrl}));
        delete box;
    }
    Clock::setSourceForTesting({});
}

// "Check now" on the Updates pane: what it found and "Last checked" both
// show the new check while the pane stays open.
TEST_F(DesktopShell, CheckNowOnTheUpdatesPaneShowsTheNewLastCheck) {
    FeedKey key;
    const QByteArray same = R"({"version": "1.0.0", "url": "https://example.org/1.0.0"})";
    const double earlier = 1'800'000'000;
    const double now = earlier + 5 * 86400 + 3 * 3600;
    defaults.setNumber(Updater::kLastCheckDateKey, earlier);
    Clock::setSourceForTesting([now] { return now; });
    UpdaterController controller(
        Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
        [same, signature = key.sign(same)](QUrl url) -> QCoro::Task<QByteArray> {
            co_return url.path().endsWith(".sig") ? signature : same;
        },
        defaults);
    UpdatesSettingsView pane(controller.updater(), {});
    pane.resize(600, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(earlier));

    QTest::mouseClick(pane.checkNowButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane.outcomeLabel()->fullText() == "You're up to date."; }, 5000));
    EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(now));
    EXPECT_NE(UpdatesSettingsModel::lastCheckText(now), UpdatesSettingsModel::lastCheckText(earlier));
    Clock::setSourceForTesting({});
}

TEST_F(DesktopShell, MainWindowComesBackWhereTheUserLeftIt) {
    Defaults::standard().remove(MainWindow::kFrameKey);
    MainWindow& first = showMain();
    EXPECT_EQ(first.size(), QSize(1400, 820)) << "the designed size the first time";
    const QRect moved(130, 90, 1180, 760);
    first.setGeometry(moved);
    ASSERT_TRUE(waitUntil([] { return Defaults::standard().data(MainWindow::kFrameKey).has_value(); }, 3000));
    // Quit while shown: the window goes without being hidden first.
    window.reset();

    // The next start: new menu commands, a new window.
    commands = std::make_unique<MenuCommands>(*context, hooks);
    MainWindow again(*context, *commands, false);
    EXPECT_EQ(again.geometry(), moved);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.geometry(), moved);
}

TEST_F(DesktopShell, LaunchAppearanceIsTheStoredPreference) {
    // The desktop runs light; the stored preference is dark.
    defaults.setString(appearance::kPreferenceKey, "dark");
    appearance::desktopSchemeChanged(ColorScheme::light, defaults);
    const struct {
        const char* stored;
        QStringList arguments;
        ColorScheme expected;
    } cases[] = {
        {nullptr, {}, ColorScheme::dark},
        {"dark", {}, ColorScheme::dark},
        {"Dark", {}, ColorScheme::dark},
        {"light", {}, ColorScheme::light},
        {"system", {}, ColorScheme::light},
        {"dark", {"-ForceLightAppearance"}, ColorScheme::light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            defaults.setString(appearance::kPreferenceKey, c.stored);
        else
            defaults.remove(appearance::kPreferenceKey);
        EXPECT_EQ(appearance::launchScheme(c.arguments, defaults), c.expected);
    }
}

TEST_F(DesktopShell, SettingsWindowHeightFollowsItsContent) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_EQ(settings.width(), 480);
    EXPECT_GE(settings.minimumWidth(), 420);
    EXPECT_LE(settings.minimumWidth(), 480);
    EXPECT_GE(settings.height(), 240);
    // No band of empty window below the last group.
    QWidget* last = settings.lastCheckedLabel();
    const int contentBottom = last->mapTo(&settings, QPoint(0, last->height())).y();
    EXPECT_LE(settings.height() - contentBottom, 24 + 16 + 4) << settings.height() << " vs " << contentBottom;
}

// The shortcut's help line and "Last checked" are secondary text.
TEST_F(DesktopShell, SettingsWindowHelpLinesAreSecondary) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        QApplication::processEvents();
        for (QLabel* label : {settings.shortcutHelpLabel(), settings.lastCheckedLabel()}) {
            SCOPED_TRACE((label->text() + (scheme == ColorScheme::dark ? " dark" : " light")).toStdString());
            EXPECT_EQ(shownTextColor(label), Theme::textSecondary().resolved(scheme));
        }
    }
    EXPECT_EQ(settings.shortcutHelpLabel()->text(),
              "System-wide shortcut. Opens the snippet capture sheet from any app.");
}

// Keys another program holds put a line under the recorder: the window grows
// to hold it, with every control at least at its own size, and shrinks back
// when the line goes.
TEST_F(DesktopShell, SettingsWindowGrowsForTheRecordersRefusalLine) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const int before = settings.height();
    const auto whole = [&] {
        QStringList cut;
        for (QWidget* widget : settings.findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QSize hint = widget->minimumSizeHint();
            if (widget->height() < hint.height() || widget->width() < hint.width())
                cut << QString::fromLatin1(widget->metaObject()->className()) + " " +
                           widget->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(widget);
                label && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                cut << "label " + label->text();
        }
        const QWidget* last = settings.lastCheckedLabel();
        if (last->mapTo(&settings, QPoint(0, last->height())).y() > settings.height())
            cut << "below the window";
        return cut;
    };
    ShortcutSettings::shared().setProblem(ShortcutName::captureSnippet().name,
                                          QStringLiteral("Another program already uses Ctrl+Alt+J."));
    EXPECT_TRUE(waitUntil([&] { return settings.height() > before; }, 3000)) << "the window kept its height";
    test::spin(50);
    EXPECT_EQ(whole().join(" | ").toStdString(), "");
    EXPECT_GE(settings.checkNowButton()->width(), settings.checkNowButton()->sizeHint().width());
    EXPECT_GE(settings.checkNowButton()->height(), settings.checkNowButton()->sizeHint().height());

    ShortcutSettings::shared().setProblem(ShortcutName::captureSnippet().name, QString());
    EXPECT_TRUE(waitUntil([&] { return settings.height() == before; }, 3000)) << settings.height();
    EXPECT_EQ(whole().join(" | ").toStdString(), "");
}

// The window opens centred on the screen, not where the window manager
// would drop a window without a place.
TEST_F(DesktopShell, SettingsWindowIsPlacedInTheScreensCentre) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.centreOnScreen();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const QRect screen = settings.screen()->availableGeometry();
    // Its inside, that is: a frame unknown before the first showing is
    // the window manager's to add around it.
    EXPECT_LE(std::abs(settings.geometry().center().x() - screen.center().x()), 3);
    EXPECT_LE(std::abs(settings.geometry().center().y() - screen.center().y()), 3);
}

TEST_F(DesktopShell, UpdaterControllerLeavesTheFirstCheckToTheProgram) {
    FeedKey key;
    int fetches = 0;
    const Updater::Fetch counting = [&fetches](QUrl) -> QCoro::Task<QByteArray> {
        ++fetches;
        co_return QByteArray();
    };
    UpdaterController controller(
        Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
        counting, defaults);
    spin(50);
    EXPECT_EQ(fetches, 0) << "no check before the window has painted";
    controller.updater().start();
    EXPECT_TRUE(waitUntil([&] { return fetches > 0; }, 3000));
}

namespace {
// The settings portal as a desktop runs it, on the test's own bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint value = 1;

    void change(uint next) {
        value = next;
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopColorScheme::kPath, DesktopColorScheme::kInterface, QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(DesktopColorScheme::kNamespace)
               << QString::fromLatin1(DesktopColorScheme::kKey)
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(next)));
        m_bus.send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String(DesktopColorScheme::kNamespace) ||
            key != QLatin1String(DesktopColorScheme::kKey))
            return QDBusVariant(QString());
        // The portal's answer: the value in a variant in a variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
    }

private:
    QDBusConnection m_bus;
};

// A private session bus for the test.
struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus() {
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted(5000))
            return;
        waitUntil([&] { return daemon.canReadLine(); }, 5000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
};
} // namespace

TEST_F(DesktopShell, SystemAppearanceFollowsTheDesktopWhileRunning) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "portal");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "program");
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    FakePortal portal(service);
    ASSERT_TRUE(service.registerObject(DesktopColorScheme::kPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(DesktopColorScheme::kService));

    defaults.setString(appearance::kPreferenceKey, "system");
    Appearance::shared().setScheme(ColorScheme::light);
    DesktopColorScheme desktop(client);
    QObject::connect(&desktop, &DesktopColorScheme::changed,
                     [this](ColorScheme scheme) { appearance::desktopSchemeChanged(scheme, defaults); });
    // The first read: the desktop prefers dark.
    ASSERT_TRUE(waitUntil([&] { return desktop.scheme() == ColorScheme::dark; }, 5000));
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::dark);

    // Changes while running: light, back to dark, then "no preference".
    for (const auto& [value, expected] : {std::pair{2u, ColorScheme::light}, std::pair{1u, ColorScheme::dark},
                                          std::pair{0u, ColorScheme::light}}) {
        SCOPED_TRACE(value);
        portal.change(value);
        EXPECT_TRUE(waitUntil([&] { return Appearance::shared().scheme() == expected; }, 5000));
    }

    // A user who picked Dark stays dark; the desktop's scheme is still kept
    // for a later "System".
    defaults.setString(appearance::kPreferenceKey, "dark");
    Appearance::shared().setScheme(ColorScheme::dark);
    portal.change(2);
    EXPECT_TRUE(waitUntil([&] { return appearance::desktopScheme() == ColorScheme::light; }, 5000));
    spin(100);
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::dark);
}

TEST_F(DesktopShell, DisabledMenuItemsAreTertiaryTextWithoutAnEtchedCopy) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        QMenu menu;
        menu.addAction(QStringLiteral("Rename"));
        menu.addAction(QStringLiteral("Move to Trash"))->setEnabled(false);
        menu.popup(QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage();
        save(menu, "menu", "disabled-item");
        const QRect disabledRow = menu.actionGeometry(menu.actions().at(1)).adjusted(2, 1, -2, -1);
        const QColor background = image.pixelColor(disabledRow.topLeft() + QPoint(1, 1));
        // The tertiary colour is translucent: what shows is it over the menu.
        const QColor tertiary = Theme::textTertiary().resolved();
        const double a = tertiary.alphaF();
        auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
        const QColor text(mix(tertiary.red(), background.red()), mix(tertiary.green(), background.green()),
                          mix(tertiary.blue(), background.blue()));
        // Antialiased text lies between the background and its colour; an
        // etched copy in the palette's light colour lies outside.
        int outside = 0;
        int inked = 0;
        for (int y = disabledRow.top(); y <= disabledRow.bottom(); ++y) {
            for (int x = disabledRow.left(); x <= disabledRow.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                auto within = [](int v, int a, int b) {
                    return v >= std::min(a, b) - 4 && v <= std::max(a, b) + 4;
                };
                if (!within(c.red(), background.red(), text.red()) ||
                    !within(c.green(), background.green(), text.green()) ||
                    !within(c.blue(), background.blue(), text.blue()))
                    ++outside;
                if (std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                        std::abs(c.blue() - text.blue()) <=
                    12)
                    ++inked;
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inked, 10) << "the disabled title is drawn in the tertiary colour";
        menu.hide();
    }
}

TEST(TrayGlyph, StandsOutOnThePanel) {
    const struct {
        const char* name;
        QColor panel;
        ColorScheme glyphScheme;
    } panels[] = {{"white panel", QColor("#ffffff"), ColorScheme::light},
                  {"dark grey panel", QColor("#202124"), ColorScheme::dark},
                  {"mid-dark blue panel", QColor("#2b3a55"), ColorScheme::dark}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        // The panel with a glyph drawn on it: the panel's colour still rules.
        QImage picture(26, 26, QImage::Format_RGB32);
        picture.fill(p.panel);
        QPainter painter(&picture);
        painter.setPen(QPen(p.panel.lightnessF() < 0.5 ? Qt::white : Qt::black, 2));
        painter.drawLine(3, 13, 22, 13);
        painter.end();
        EXPECT_EQ(TrayHost::glyphColorOn(picture), Theme::textPrimary().resolved(p.glyphScheme));
    }
}

TEST(ProgramIcon, InstalledAsAScalableHicolorIconOnce) {
    const QString dataHome = AppPaths::homeDir() + "/.local/share";
    QFile bundled(QString::fromLatin1(BrandIcon::kSvgResource));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const QByteArray svg = bundled.readAll();
    ASSERT_TRUE(svg.contains("<svg"));
    SchemeHandlerRegistration::Result first;
    SchemeHandlerRegistration::ensureIcon(svg, dataHome, first);
    EXPECT_TRUE(first.iconWritten) << first.error.toStdString();
    QFile installed(dataHome + "/icons/hicolor/scalable/apps/vantle.svg");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), svg);
    SchemeHandlerRegistration::Result again;
    SchemeHandlerRegistration::ensureIcon(svg, dataHome, again);
    EXPECT_FALSE(again.iconWritten);
    // The desktop file names it.
    QFile desktop(":/vantle.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("\nIcon=vantle\n"));
    // The windows' icon is the same picture, painted.
    const QImage painted = BrandIcon::pixmap(96).toImage();
    EXPECT_EQ(painted.pixelColor(48, 10), Theme::accentLime().resolved());
    EXPECT_EQ(painted.pixelColor(1, 1).alpha(), 0);
}

// Quit takes the window down with the inspector open: what was typed there
// is written as it goes, while the shell around it is half gone.
TEST_F(DesktopShell, AnInspectorEditWaitingWhenTheWindowGoesIsWritten) {
    const QString id = someCardId();
    auto shell = std::make_unique<AppShellView>(*context);
    shell->resize(1400, 820);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    store->setSelectedCardId(id);
    ASSERT_TRUE(waitUntil([&] { return shell->inspector() != nullptr; }));
    auto* inspector = qobject_cast<CardDetailInspector*>(shell->inspector());
    ASSERT_TRUE(inspector);
    inspector->model().setDescription(QStringLiteral("Typed just before quitting"));
    ASSERT_TRUE(inspector->model().hasPendingSave());
    shell.reset();
    EXPECT_EQ(store->findCard(id)->card.description, "Typed just before quitting");
}

TEST_F(DesktopShell, InspectorMovesInAndOutFromTheTrailingEdgeOnEveryShowing) {
    ManualAnimationClock clock;
    AppShellView shell(*context);
    shell.resize(1400, 820);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));

    // The appear work runs again when the window shows again.
    store->setActiveSection(AppSection::files);
    shell.hide();
    shell.show();
    EXPECT_EQ(store->activeSection(), AppSection::board);

    store->setSelectedCardId(someCardId());
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() != nullptr; }));
    QWidget* inspector = shell.inspector();
    const int right = shell.detailArea()->width();
    clock.advanceBy(0);
    EXPECT_LT(shell.inspectorProgress(), 0.5);
    EXPECT_GT(inspector->x(), right - AppShellState::kInspectorWidth + 100) << "starts off the trailing edge";
    clock.advanceBy(75);
    EXPECT_GT(shell.inspectorProgress(), 0.2);
    EXPECT_LT(shell.inspectorProgress(), 0.8);
    clock.advanceBy(100);
    EXPECT_DOUBLE_EQ(shell.inspectorProgress(), 1.0);
    EXPECT_EQ(inspector->geometry().right(), right - 1);

    // Crossing below 1000 wide: in its covering form, in again from the edge.
    shell.resize(900, 820);
    clock.advanceBy(0);
    EXPECT_LT(shell.inspectorProgress(), 1.0);
    clock.advanceBy(200);
    EXPECT_EQ(inspector->geometry(), shell.detailArea()->rect());

    // Closing slides it out before it goes.
    QPointer<QWidget> leaving(inspector);
    store->setSelectedCardId(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() == nullptr; }));
    clock.advanceBy(75);
    ASSERT_TRUE(leaving);
    EXPECT_GT(leaving->x(), 0);
    clock.advanceBy(200);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !leaving;
    }));
    EXPECT_EQ(AppShellView::inspectorAnimation().durationMs(), ReduceMotion::shared().isOn() ? 10 : 150);
}

#include "DesktopShellTest.moc"
