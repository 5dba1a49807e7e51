// The built program on an X server of this test's own, under a real window
// manager (openbox), driven by real X keys and clicks: each key has one
// owner. A focused text keeps Ctrl+Backspace for its words, and the delete
// and Move to Trash commands take it only outside text; the shortcut
// recorder gets every key, also keys of menu commands and keys another
// program holds, and refuses both; Escape in the onboarding's tool modal
// closes only the modal; a sheet keeps the keyboard when the window it
// blocks is clicked;
// the board, its inspector, its columns and the Edit menu work by keys alone,
// and keys left on the menu bar go back to the note when another window has
// had the keyboard.
// Each state pictured is pictured in both appearances, the program switched
// between them by keys as it runs.
#include "KeyboardProgramFixture.h"

using namespace vantle;
using namespace vantle::test;

TEST_F(KeyboardProgram, CtrlBackspaceDeletesAWordInTextAndTheCardOrFileOutsideIt) {
    const QString vault = registerNotesFolder();
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));

    // A card made with This Week's "Add a card", its inspector opened by a
    // click on its tile, the caret at the end of its title.
    click(window.topLeft() + QPoint(470, 755));
    type("Print the handouts");
    key("Return");
    key("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handouts"); }, 10000))
        << cardTitles().join(", ").toStdString();
    click(window.topLeft() + QPoint(452, 168));
    test::spin(1000);
    const QImage opened = settledGrab(QRect(0, 0, kWidth, kHeight));
    click(window.topLeft() + QPoint(1000, 125));
    // Pictured in both appearances here and below, switched by keys, the
    // title keeping the keys.
    const QRect screen(0, 0, kWidth, kHeight);
    saveInBothAppearances(settledGrab(screen, opened), screen, "x11-keys-title-focused");
    key("End");
    type(" for Friday");
    ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handouts for Friday"); }, 10000))
        << cardTitles().join(", ").toStdString();

    // In the title: the last word goes, the card stays.
    key("ctrl+BackSpace");
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handouts for"); }, 10000))
        << cardTitles().join(", ").toStdString();
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-title-word-deleted");
    key("ctrl+BackSpace");
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handouts"); }, 10000))
        << cardTitles().join(", ").toStdString();

    // Out of the text (Escape), the same key asks to delete the card, and
    // Return confirms.
    key("Escape");
    const QImage outOfText = settledGrab(QRect(0, 0, kWidth, kHeight));
    key("ctrl+BackSpace");
    // The question has come in over the board and stopped moving.
    saveInBothAppearances(settledGrab(screen, outOfText), screen, "x11-keys-delete-question");
    key("Return");
    EXPECT_TRUE(test::waitUntil([&] { return !cardTitles().contains("Print the handouts"); }, 10000))
        << cardTitles().join(", ").toStdString();

    // In the editor: a word goes, the note stays where it is.
    key("ctrl+2");
    test::spin(1000);
    key("ctrl+shift+n");
    const QString created = vault + "/Untitled.md";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(created); }, 10000));
    test::spin(800);
    type("alpha beta");
    ASSERT_TRUE(test::waitUntil([&] { return readText(created).endsWith("alpha beta"); }, 10000))
        << readText(created).toStdString();
    key("ctrl+BackSpace");
    EXPECT_TRUE(test::waitUntil([&] { return readText(created).endsWith("alpha "); }, 10000))
        << readText(created).toStdString();
    test::spin(1000);
    EXPECT_TRUE(QFile::exists(created)) << "Ctrl+Backspace in the editor moved the note to the Trash";
    EXPECT_EQ(app->state(), QProcess::Running);
}

TEST_F(KeyboardProgram, RecorderRefusesCommandKeysAndKeysAnotherProgramHolds) {
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    key("ctrl+comma");
    const QString settings = waitForWindow("^Settings$");
    ASSERT_FALSE(settings.isEmpty());
    test::spin(800);
    const QPoint field = geometryOf(settings).topLeft() + QPoint(217, 136);
    const QRect below(field + QPoint(-100, 14), QSize(420, 40));
    const auto stored = [] {
        return Defaults(AppPaths::configDir() + "/defaults.json").integer("KeyboardShortcuts_captureSnippet");
    };

    // Each refusal is pictured in both appearances: the one shown, then the
    // other, picked with the theme's segment above the field (Light, then
    // Dark, to its right) as a person picks it.
    const auto bothAppearances = [&] {
        return QStringList{appearance, test::otherAppearance(appearance)};
    };
    const auto pickTheme = [&](const QString& theme) {
        if (theme == appearance)
            return;
        click(field + (theme == "light" ? QPoint(49, -87) : QPoint(168, -87)));
        EXPECT_TRUE(test::waitUntil([&] { return test::programAppearance({}) == theme; }, 5000))
            << "the program stayed " << appearance.toStdString();
        appearance = theme;
    };

    // Ctrl+Q (Quit) and Ctrl+W (close the window) reach the field: neither
    // quits nor closes, and neither is recorded, a global grab of either
    // taking it from every program; the reason shows in red below it.
    for (const QString& theme : bothAppearances()) {
        pickTheme(theme);
        for (const char* keys : {"ctrl+q", "ctrl+w"}) {
            SCOPED_TRACE(keys);
            SCOPED_TRACE(theme.toStdString());
            click(field);
            EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
            key(keys);
            EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) > 20; }, 5000)) << "no reason shown";
            save(grab(QRect(0, 0, kWidth, kHeight)), QStringLiteral("x11-keys-recorder-") + keys);
            EXPECT_FALSE(stored().has_value()) << "recorded";
            EXPECT_EQ(app->state(), QProcess::Running);
            EXPECT_FALSE(windowsNamed("^Settings$").isEmpty()) << "the settings window closed";
        }
    }

    // Another program holds Ctrl+Alt+J with every lock variant.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x6a /* j */);
    ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL);
    const xcb_keycode_t j = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const int lock :
         {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        ASSERT_FALSE(xcb_request_check(
            connection,
            xcb_grab_key_checked(connection, 1, root, uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | lock),
                                 j, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    xcb_flush(connection);

    // Recorded, they are refused and the field says why, in red below it.
    for (const QString& theme : bothAppearances()) {
        SCOPED_TRACE(theme.toStdString());
        pickTheme(theme);
        click(field);
        EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
        key("ctrl+alt+j");
        EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) > 20; }, 5000))
            << "no reason shown for keys another program holds";
        save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-recorder-taken");
        EXPECT_FALSE(stored().has_value());
    }

    // A new recording starts without the old reason.
    click(field);
    EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
    key("Escape");
    EXPECT_EQ(app->state(), QProcess::Running);
}

TEST_F(KeyboardProgram, EscapeInTheToolModalClosesOnlyTheModal) {
    QProcess* app = start(false);
    ASSERT_TRUE(app);
    // "Get started", then the tool screen. Each state is pictured in both
    // appearances, switched by keys; the screen's label is compared with
    // its picture in the same appearance.
    key("Return");
    test::spin(2000);
    const QRect screen(0, 0, kWidth, kHeight);
    const QRect label(window.topLeft() + QPoint(10, 20), QSize(260, 28));
    QHash<QString, QImage> toolScreen;
    toolScreen.insert(appearance, grab(label));
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-tool-screen");
    toolScreen.insert(appearance, grab(label));

    // Claude Code's tile opens its modal; Tab goes round the modal's own
    // controls, and Escape closes it and nothing more.
    click(window.topLeft() + QPoint(587, 447));
    test::spin(1500);
    EXPECT_NE(grab(label), toolScreen.value(appearance)) << "no modal over the screen";
    for (int i = 0; i < 6; ++i)
        key("Tab");
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-tool-modal");
    key("Escape");
    test::spin(1500);
    // Not pictured again: the screen is as it was pictured first, the keys
    // back on the tile with its ring.
    EXPECT_EQ(grab(label), toolScreen.value(appearance)) << "Escape did more than close the modal";
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_EQ(Defaults(AppPaths::configDir() + "/defaults.json").boolValue("onboardingCompleted"), false);
}

TEST_F(KeyboardProgram, ASheetKeepsTheKeyboardWhenTheWindowBehindIsClicked) {
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    // A card, its inspector, and its run button's set-up sheet (no agent
    // tool here).
    click(window.topLeft() + QPoint(470, 755));
    type("Write the docs");
    key("Return");
    key("Escape");
    click(window.topLeft() + QPoint(452, 168));
    test::spin(1500);
    const QStringList before = programWindows();
    click(window.topLeft() + QPoint(1298, 72));
    const QString sheet = waitForNewWindow(before);
    ASSERT_FALSE(sheet.isEmpty()) << "the run button opened no sheet";
    test::spin(800);

    // A click on the board: blocked, and the sheet keeps the keyboard.
    click(window.topLeft() + QPoint(200, 500));
    test::spin(800);
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == sheet; }, 5000))
        << "the main window took the keyboard from the sheet";
    key("Escape");
    EXPECT_TRUE(test::waitUntil([&] { return !programWindows().contains(sheet); }, 5000))
        << "Escape after a click on the main window left the sheet open";
    EXPECT_EQ(app->state(), QProcess::Running);
}

// The board by keys alone: cards composed; Return on a card gives its
// inspector the keys (Return there opens the calendar, Return picks today);
// Escape hands them back to the card, so Up and Return reach the one above;
// Shift and the wheel scroll the narrowed board sideways, the thin bar
// showing as it scrolls; Escape brings the card that gets the keys back into
// view; a middle card deleted by keys leaves them on the next card.
TEST_F(KeyboardProgram, TheBoardAndTheInspectorByKeys) {
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    // A wide board: five more columns, added by keys after one click.
    click(window.topLeft() + QPoint(1299, 81));
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) {
            key("Tab");
            key("Return");
        }
        type(QStringLiteral("Stage %1").arg(i));
        key("Return");
    }
    ASSERT_TRUE(test::waitUntil([&] { return callTool("list_columns").contains("Stage 5"); }, 10000));
    // At its narrowest.
    ASSERT_TRUE(xdo({"windowsize", "--sync", mainWindow, "1100", "800"}));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            window = geometryOf(mainWindow);
            return window.size() == QSize(1100, 800);
        },
        5000));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QRect board(window.topLeft() + QPoint(0, 110), QSize(window.width(), window.height() - 130));
    // Where the inspector slides in, and the board left beside it.
    const QRect side(window.topLeft() + QPoint(window.width() - 420, 110), QSize(420, window.height() - 130));
    const QRect narrowed(board.topLeft(), QSize(board.width() - 460, board.height()));
    // Below the columns, above the window's frame.
    const QRect barBand(window.left() + 10, window.bottom() - 34, window.width() - 470, 14);
    const auto dueDate = [&](const QString& title) { return card(title).value("dueDate").toString(); };

    // Three cards in This Week: Ctrl+N opens its composer. Escape leaves
    // the keys on its "Add a card", and Shift+Tab takes them to the third card.
    ASSERT_TRUE(keyShown("ctrl+n", board)) << "no composer";
    for (const char* title : {"Print the handouts", "Book the room", "Send the invites"}) {
        type(QString::fromLatin1(title));
        key("Return");
        ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains(title); }, 10000))
            << cardTitles().join(", ").toStdString();
    }
    key("Escape");
    key("shift+Tab");

    // Return opens the card with the keys on its first control, the due
    // date: Return opens the calendar, Return picks today.
    ASSERT_TRUE(keyShown("Return", side)) << "Return on the card opened nothing";
    EXPECT_TRUE(keyShown("Return", window)) << "Return did not reach the due date";
    key("Return");
    EXPECT_TRUE(test::waitUntil([&] { return dueDate("Send the invites") == today; }, 10000))
        << "the keys did not reach the inspector: " << QJsonDocument(card("Send the invites")).toJson().toStdString();
    // Pictured in both appearances, switched by keys; back in the dark one
    // for the colours counted below.
    const QRect screen(0, 0, kWidth, kHeight);
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-inspector-by-return");
    ASSERT_TRUE(switchAppearance());

    // Escape closes it and the keys are on the third card again: Up takes them to
    // the second, whose inspector takes them the same way.
    ASSERT_TRUE(keyShown("Escape", side)) << "Escape left the inspector open";
    key("Up");
    ASSERT_TRUE(keyShown("Return", side)) << "Return on the card above opened nothing";
    EXPECT_TRUE(keyShown("Return", window));
    key("Return");
    EXPECT_TRUE(test::waitUntil([&] { return dueDate("Book the room") == today; }, 10000))
        << "Escape did not give the keys back to the card";
    EXPECT_TRUE(dueDate("Print the handouts").isEmpty());

    // Shift and the wheel over the board scroll it sideways, This Week out
    // of view; the thin bar shows as it scrolls, and goes after.
    const QImage before = settled(narrowed);
    ASSERT_LT(barPixels(grab(barBand)), 100) << "a bar before any scroll";
    xdo({"mousemove", QString::number(narrowed.center().x()), QString::number(narrowed.center().y())});
    xdo({"keydown", "shift"});
    int bar = 0;
    for (int i = 0; i < 16; ++i) {
        xdo({"click", "5"});
        bar = std::max(bar, barPixels(grab(barBand)));
    }
    xdo({"keyup", "shift"});
    // A program slow to take the turns shows the bar later.
    test::waitUntil(
        [&] {
            bar = std::max(bar, barPixels(grab(barBand)));
            return bar > 400;
        },
        3000);
    EXPECT_GT(bar, 400) << "no bar while it scrolled";
    EXPECT_TRUE(test::waitUntil([&] { return grab(narrowed) != before; }, 5000))
        << "Shift and the wheel did not scroll the board";
    save(grab(screen), "x11-keys-board-scrolled-sideways");
    EXPECT_TRUE(test::waitUntil([&] { return barPixels(grab(barBand)) < 100; }, 5000)) << "the bar stays";
    // The same in the other appearance: a notch back and one on again show
    // the bar where the board stands, which it is at again once the bar has
    // gone (the switch itself shows the bar a moment). Then back in the dark
    // one, for the ring's colour below.
    ASSERT_TRUE(switchAppearance());
    EXPECT_TRUE(test::waitUntil([&] { return barPixels(grab(barBand)) < 100; }, 5000)) << "the bar stays";
    const QImage scrolled = settled(narrowed);
    xdo({"keydown", "shift"});
    xdo({"click", "4"});
    xdo({"click", "5"});
    xdo({"keyup", "shift"});
    EXPECT_TRUE(test::waitUntil([&] { return barPixels(grab(barBand)) > 400; }, 3000)) << "no bar while it scrolled";
    save(grab(screen), "x11-keys-board-scrolled-sideways");
    EXPECT_TRUE(test::waitUntil([&] { return barPixels(grab(barBand)) < 100; }, 5000)) << "the bar stays";
    EXPECT_TRUE(test::waitUntil([&] { return grab(narrowed) == scrolled; }, 5000))
        << "the board did not come back to where it stood";
    ASSERT_TRUE(switchAppearance());

    // Escape: the inspector closes and the second card, scrolled back into view, shows
    // it has the keys.
    ASSERT_TRUE(keyShown("Escape", side)) << "Escape left the inspector open";
    EXPECT_TRUE(test::waitUntil([&] { return lime(grab(board)) > 100; }, 5000))
        << "the card with the keys is out of view";
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-card-back-in-view");

    // The second card, the middle one, deleted by keys (Return, Ctrl+Backspace, Return
    // confirms): the keys go to the next card, the third, deleted the same way.
    for (const char* title : {"Book the room", "Send the invites"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(keyShown("Return", side)) << "Return on the card opened nothing";
        ASSERT_TRUE(keyShown("ctrl+BackSpace", window)) << "no question";
        key("Return");
        ASSERT_TRUE(test::waitUntil([&] { return !cardTitles().contains(title); }, 10000))
            << "the keys were not on it: " << cardTitles().join(", ").toStdString();
        settled(side);
    }
    EXPECT_TRUE(cardTitles().contains("Print the handouts")) << "the card before went";
    EXPECT_EQ(app->state(), QProcess::Running);
}

// Columns by keys, their names typed with spaces: Return on "Add column"
// opens its form and everything typed goes into it, Return adds the column
// and the keys stay with it, so Tab reaches "Add column" again; a title
// renamed by keys keeps them, so Return renames it again; a column deleted
// from its menu by keys hands them to the column before.
TEST_F(KeyboardProgram, ColumnsAddedRenamedAndDeletedByKeys) {
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    const auto columns = [&] {
        const QString text =
            QJsonDocument::fromJson(callTool("list_columns").toUtf8()).object().value("text").toString();
        QStringList names;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            names << line.mid(2);
        return names.mid(4);
    };
    const auto expect = [&](const QStringList& added) {
        EXPECT_TRUE(test::waitUntil([&] { return columns() == added; }, 10000))
            << columns().join(", ").toStdString();
    };
    const auto rename = [&](const QString& name) {
        key("Return");
        key("ctrl+a");
        type(name);
        key("Return");
    };
    // The one click: "Add column" opens its form.
    click(window.topLeft() + QPoint(1299, 81));
    type("Waiting on review");
    key("Return");
    for (const char* name : {"Next sprint", "Blocked by legal"}) {
        key("Tab");
        key("Return");
        type(QString::fromLatin1(name));
        key("Return");
    }
    expect({"Waiting on review", "Next sprint", "Blocked by legal"});
    // Pictured in both appearances, switched by keys; the keys stay on
    // "Add column".
    const QRect screen(0, 0, kWidth, kHeight);
    saveInBothAppearances(settledGrab(screen), screen, "x11-keys-columns-added");

    // From Backlog C's "Add a card", past its "+", to its title.
    key("shift+Tab");
    key("shift+Tab");
    rename("Blocked by finance");
    expect({"Waiting on review", "Next sprint", "Blocked by finance"});
    rename("Parked ideas");
    expect({"Waiting on review", "Next sprint", "Parked ideas"});

    // Its menu by Shift+F10 (the Menu key's stand-in); "Delete column", the
    // last item; Return confirms.
    ASSERT_TRUE(keyShown("shift+F10", window)) << "no menu";
    key("Up");
    ASSERT_TRUE(keyShown("Return", window)) << "no question";
    key("Return");
    expect({"Waiting on review", "Next sprint"});
    settled(window);
    rename("Next quarter");
    expect({"Waiting on review", "Next quarter"});
    EXPECT_EQ(app->state(), QProcess::Running);
}

// The Edit menu opened by its keys acts on the text that had them: Alt+E
// then C copies the title's selection, F10 then right twice then P pastes.
// Pasted before anything was copied (nobody holds the clipboard), by the
// menu, Ctrl+V or the middle button, nothing happens.
TEST_F(KeyboardProgram, TheEditMenuByKeysActsOnTheFocusedText) {
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    const QRect side(window.topLeft() + QPoint(window.width() - 420, 110), QSize(420, window.height() - 130));
    const QRect menus(window.topLeft() - QPoint(20, 30), QSize(400, 360));
    click(window.topLeft() + QPoint(470, 755));
    type("Print the handouts");
    key("Return");
    key("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handouts"); }, 10000));
    const QImage closed = settled(side);
    click(window.topLeft() + QPoint(452, 168));
    ASSERT_TRUE(test::waitUntil([&] { return grab(side) != closed; }, 5000)) << "no inspector";
    settled(side);
    click(window.topLeft() + QPoint(1000, 125));
    ASSERT_TRUE(clipboard().isEmpty());
    ASSERT_TRUE(keyShown("F10", menus)) << "no menu";
    key("Right");
    key("Right");
    key("p");
    key("ctrl+v");
    click(window.topLeft() + QPoint(1000, 125), 2);
    ASSERT_EQ(app->state(), QProcess::Running) << "an empty clipboard pasted took the program down";
    EXPECT_TRUE(cardTitles().contains("Print the handouts")) << cardTitles().join(", ").toStdString();
    key("ctrl+a");
    ASSERT_TRUE(keyShown("alt+e", menus)) << "no Edit menu";
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-edit-menu-by-alt");
    // The same in the other appearance, switched by keys with the menu
    // closed (Escape, and Escape again to leave the menu bar), the title's
    // text chosen again as before.
    key("Escape");
    key("Escape");
    settled(menus);
    ASSERT_TRUE(switchAppearance());
    click(window.topLeft() + QPoint(1000, 125));
    key("ctrl+a");
    ASSERT_TRUE(keyShown("alt+e", menus)) << "no Edit menu";
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-edit-menu-by-alt");
    key("c");
    EXPECT_TRUE(test::waitUntil([&] { return clipboard() == "Print the handouts"; }, 5000))
        << "copied: " << clipboard().toStdString();
    settled(menus);
    key("End");
    ASSERT_TRUE(keyShown("F10", menus)) << "no menu";
    key("Right");
    key("Right");
    key("p");
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains("Print the handoutsPrint the handouts"); }, 10000))
        << cardTitles().join(", ").toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);
}

// Alt+E opens the Edit menu from a note and Escape closes it, leaving the
// keys on the menu bar; then another program's window takes the keyboard
// and gives it back. The words typed next go on in the note, none lost to
// the bar.
TEST_F(KeyboardProgram, KeysLeftOnTheMenuBarAreTheNotesAgainAfterAnotherWindow) {
    const QString vault = registerNotesFolder();
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    key("ctrl+shift+n");
    const QString note = vault + "/Untitled.md";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 10000));
    test::spin(800);
    type("ab");
    ASSERT_TRUE(test::waitUntil([&] { return readText(note).endsWith("ab"); }, 10000)) << readText(note).toStdString();
    const QRect menus(window.topLeft() - QPoint(20, 30), QSize(400, 360));
    ASSERT_TRUE(keyShown("alt+e", menus)) << "no Edit menu";
    key("Escape");

    // Another program's window, given the keyboard and left again.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t other = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, other, screen->root, 900, 600, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const QByteArray name = "another program";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, other, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(name.size()), name.constData());
    xcb_map_window(connection, other);
    xcb_flush(connection);
    const QString otherId = waitForWindow("^another program$");
    ASSERT_FALSE(otherId.isEmpty());
    ASSERT_TRUE(xdo({"windowactivate", "--sync", otherId}));
    test::spin(500);
    ASSERT_TRUE(xdo({"windowactivate", "--sync", mainWindow}));
    test::spin(500);

    type("cd");
    EXPECT_TRUE(test::waitUntil([&] { return readText(note).endsWith("abcd"); }, 10000))
        << readText(note).toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);
}
