// The built program on an X server of this test's own, under a real window
// manager (openbox), driven by real X keys and clicks: each key has one
// owner. A focused text keeps Ctrl+Backspace for its words, and the delete
// and Move to Trash commands take it only outside text; the shortcut
// recorder gets every key, also keys of menu commands and keys another
// program holds, and refuses both; Escape in the onboarding's tool modal closes only the
// modal; a sheet keeps the keyboard when the window it blocks is clicked.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/ProgramMcp.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace vantle;

namespace {

class KeyboardProgram : public test::OwnDesktop {
protected:
    void SetUp() override {
        // Apart from the numbers other tests take, and from this file's
        // other cases running beside it.
        startDesktop(400, 700);
        if (IsSkipped() || HasFatalFailure())
            return;
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        mcp = std::make_unique<test::ProgramMcp>(port);
    }

    // The program with its main window on screen, where it is.
    QProcess* start(bool onboarded) {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", onboarded);
        QProcess* app = run("vantle", {});
        if (!app)
            return nullptr;
        mainWindow = waitForWindow("^vantle$");
        if (mainWindow.isEmpty())
            return nullptr;
        test::spin(2500);
        window = geometryOf(mainWindow);
        return app;
    }

    // Keys to whatever window has the keyboard now.
    void key(const QString& combination) {
        xdotool({"key", "--clearmodifiers", combination});
        test::spin(400);
    }
    void type(const QString& text) {
        xdotool({"type", "--delay", "40", text});
        test::spin(300);
    }
    void click(const QPoint& at) {
        xdotool(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1"});
        test::spin(500);
    }
    QString activeWindow() { return xdotool({"getactivewindow"}); }

    static int reddish(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return count;
    }

    // One tool of the program's MCP server; the text of its answer.
    QString callTool(const QString& name, const QJsonObject& arguments = {}) {
        return mcp->callTool(name, arguments);
    }
    QStringList cardTitles() {
        const QJsonDocument reply = QJsonDocument::fromJson(callTool("list_tasks").toUtf8());
        QJsonArray tasks = reply.isObject() ? reply.object().value("cards").toArray() : reply.array();
        QStringList titles;
        for (const QJsonValue& value : tasks)
            titles.append(value.toObject().value("title").toString());
        return titles;
    }

    std::unique_ptr<test::ProgramMcp> mcp;
    QString mainWindow;
    QRect window;
};

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST_F(KeyboardProgram, CtrlBackspaceDeletesAWordInTextAndTheCardOrFileOutsideIt) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    QDir().mkpath(vault);
    {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        FolderManager(defaults).registerFolder(vault);
    }
    QProcess* app = start(true);
    ASSERT_TRUE(app);
    ASSERT_EQ(window.size(), QSize(1400, 820));

    // A card made with This Week's "Add a card", its inspector opened by a
    // click on its tile, the caret at the end of its title.
    click(window.topLeft() + QPoint(470, 755));
    type("Alpha card");
    key("Return");
    key("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains("Alpha card"); }, 10000))
        << cardTitles().join(", ").toStdString();
    click(window.topLeft() + QPoint(452, 168));
    test::spin(1000);
    click(window.topLeft() + QPoint(1000, 125));
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-title-focused");
    key("End");
    type(" two words");
    ASSERT_TRUE(test::waitUntil([&] { return cardTitles().contains("Alpha card two words"); }, 10000))
        << cardTitles().join(", ").toStdString();

    // In the title: the last word goes, the card stays.
    key("ctrl+BackSpace");
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains("Alpha card two"); }, 10000))
        << cardTitles().join(", ").toStdString();
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-title-word-deleted");
    key("ctrl+BackSpace");
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains("Alpha card"); }, 10000))
        << cardTitles().join(", ").toStdString();

    // Out of the text (Escape), the same key asks to delete the card, and
    // Return confirms.
    key("Escape");
    key("ctrl+BackSpace");
    test::spin(800);
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-delete-question");
    key("Return");
    EXPECT_TRUE(test::waitUntil([&] { return !cardTitles().contains("Alpha card"); }, 10000))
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

    // Ctrl+Q (Quit) and Ctrl+W (close the window) reach the field: neither
    // quits nor closes, and neither is recorded, a global grab of either
    // taking it from every program; the reason shows in red below it.
    for (const char* keys : {"ctrl+q", "ctrl+w"}) {
        SCOPED_TRACE(keys);
        click(field);
        EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
        key(keys);
        EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) > 20; }, 5000)) << "no reason shown";
        save(grab(QRect(0, 0, kWidth, kHeight)), QStringLiteral("x11-keys-recorder-") + keys);
        EXPECT_FALSE(stored().has_value()) << "recorded";
        EXPECT_EQ(app->state(), QProcess::Running);
        EXPECT_FALSE(windowsNamed("^Settings$").isEmpty()) << "the settings window closed";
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
    click(field);
    EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
    key("ctrl+alt+j");
    EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) > 20; }, 5000))
        << "no reason shown for keys another program holds";
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-recorder-taken");
    EXPECT_FALSE(stored().has_value());

    // A new recording starts without the old reason.
    click(field);
    EXPECT_TRUE(test::waitUntil([&] { return reddish(grab(below)) == 0; }, 5000));
    key("Escape");
    EXPECT_EQ(app->state(), QProcess::Running);
}

TEST_F(KeyboardProgram, EscapeInTheToolModalClosesOnlyTheModal) {
    QProcess* app = start(false);
    ASSERT_TRUE(app);
    // "Get started", then the tool screen.
    key("Return");
    test::spin(2000);
    const QRect label(window.topLeft() + QPoint(10, 20), QSize(260, 28));
    const QImage toolScreen = grab(label);
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-tool-screen");

    // Claude Code's tile opens its modal; Tab goes round the modal's own
    // controls, and Escape closes it and nothing more.
    click(window.topLeft() + QPoint(587, 447));
    test::spin(1500);
    EXPECT_NE(grab(label), toolScreen) << "no modal over the screen";
    for (int i = 0; i < 6; ++i)
        key("Tab");
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-tool-modal");
    key("Escape");
    test::spin(1500);
    save(grab(QRect(0, 0, kWidth, kHeight)), "x11-keys-tool-modal-closed");
    EXPECT_EQ(grab(label), toolScreen) << "Escape did more than close the modal";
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
