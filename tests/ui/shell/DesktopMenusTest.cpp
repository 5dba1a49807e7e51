// The shell's menus and commands: menus from the keyboard with their
// mnemonics, the edit items on the focused text, the program's commands from
// every window, and disabled items.
#include "DesktopShellFixture.h"
#include "QuietAppOptions.h"

#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "ui/components/TextEditingKeys.h"
#include "ui/components/TypingHold.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarMenu.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/SettingsWindow.h"
#include "ui/shell/VantleApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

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

// Find in File shows the note's find key, Ctrl+Shift+F, and opens the find
// panel of the editor that has the keys; in any other text it is off, and
// Ctrl+F stays Search Files there and in the editor.
TEST_F(DesktopShell, FindInFileActsOnTheEditorOnly) {
    MainWindow& main = showMain();
    QAction* find = commands->action("Find in File");
    ASSERT_TRUE(find);
    EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    EXPECT_EQ(commands->action("Search Files")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    auto* editor = new MarkdownTextEditor(&main);
    auto* field = new QLineEdit(&main);
    editor->setGeometry(10, 200, 300, 120);
    field->setGeometry(10, 340, 200, 24);
    editor->show();
    field->show();
    int panels = 0;
    QObject::connect(editor, &MarkdownTextEditor::findRequested, [&](int direction) { panels += direction == 0; });

    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    EXPECT_FALSE(find->isEnabled());
    editor->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }, 2000));
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_TRUE(waitUntil([&] { return panels == 1; }, 2000)) << "the menu item opened no find panel";
    const quint64 searches = store->pendingFileSearchFocus();
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(store->pendingFileSearchFocus(), searches + 1) << "Ctrl+F in the editor was not Search Files";
    EXPECT_EQ(panels, 1);
    // The search's typing hold ends with the test, whatever screen took it.
    TypingHold::shared().release();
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
    VantleApp app(test::quietAppOptions());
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

TEST_F(DesktopShell, DisabledMenuItemsAreDisabledTextWithoutAnEtchedCopy) {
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
        // The disabled colour is translucent: what shows is it over the menu.
        const QColor disabled = Theme::textDisabled().resolved();
        const double a = disabled.alphaF();
        auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
        const QColor text(mix(disabled.red(), background.red()), mix(disabled.green(), background.green()),
                          mix(disabled.blue(), background.blue()));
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
        EXPECT_GT(inked, 10) << "the disabled title is drawn in the disabled colour";
        menu.hide();
    }
}

} // namespace
