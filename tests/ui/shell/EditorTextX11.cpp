// The built program under an X server, typed into with real key events
// while another program deletes, rewrites or renames the open note: every
// key ends in the note, or beside it as "name (unsaved).md", never only in
// memory.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"
#include "ui/editor/core/KeptEditsNotice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

using namespace vantle;

namespace {

using test::xdo;

// Asks `window` to close as a window manager's close button does
// (WM_DELETE_WINDOW); the program decides what closing means. Empty when the
// server took the request, else what went wrong.
QString closeWindow(const QString& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (const int failure = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return QString("no connection to the display (%1)").arg(failure);
    }
    const auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the reply says the server has handled the request before the
    // connection goes.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&message)));
    QString problem;
    if (message.type == XCB_NONE)
        problem = "no WM_PROTOCOLS atom";
    else if (error)
        problem = QString("X error %1 for window %2").arg(error->error_code).arg(window);
    std::free(error);
    xcb_disconnect(connection);
    return problem;
}

// The program in this test's HOME with one registered folder, a new note
// made with the new-file key, its caret at the end of the text.
class EditorTextX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ProgramOnDisplay::available())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        note = vault + "/Untitled.md";
        aside = vault + "/Untitled (unsaved).md";
        ASSERT_TRUE(QDir().mkpath(vault));
        test::registerVault(vault);
    }

    void openNewNote() {
        window = program.start();
        ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
        QTest::qWait(500);
        ASSERT_TRUE(xdo({"key", "ctrl+shift+n"}));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 20000))
            << app.readAll().toStdString();
        ASSERT_NO_FATAL_FAILURE(clickToTheEndAndSaveAKey());
        before = test::fileText(note);
    }
    // A click into the text, the caret to its end and a key that must be
    // saved; again while a busy machine has not put the note on screen yet.
    void clickToTheEndAndSaveAKey() {
        const QSize size = test::windowSize(window);
        const int width = size.width();
        const int height = size.height();
        ASSERT_GT(width, 0);
        bool landed = false;
        for (int attempt = 0; attempt < 8 && !landed; ++attempt) {
            QTest::qWait(1000);
            ASSERT_TRUE(xdo({"windowfocus", "--sync", window}));
            ASSERT_TRUE(xdo({"mousemove", "--window", window, QString::number(width * 3 / 4),
                             QString::number(height * 3 / 4), "click", "1"}));
            ASSERT_TRUE(xdo({"key", "ctrl+End"}));
            ASSERT_TRUE(xdo({"key", "q"}));
            landed = test::waitUntil([&] { return test::fileText(note).endsWith("q"); }, 3000);
        }
        ASSERT_TRUE(landed) << "the key did not reach the editor: " << test::fileText(note).toStdString();
        // What the tests do comes after the save of that key has settled.
        QTest::qWait(1000);
    }
    // Another program's write of the note.
    void writeNote(const QByteArray& text) {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    bool windowShows() { return program.windowShows(); }
    void type(const QString& text) { ASSERT_TRUE(xdo({"type", "--delay", "40", text})); }
    void newNoteAgain() { ASSERT_TRUE(xdo({"key", "ctrl+shift+n"})); }
    void terminate() {
        ASSERT_TRUE(program.terminate());
        EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
    }
    void killHard() { ASSERT_TRUE(program.killHard()); }

    QString vault;
    QString note;
    QString aside;
    QString before; // the note's text once it had the keys
    QString window;
    test::ProgramOnDisplay program;
    QProcess& app = program.app;
};

} // namespace

// The note is deleted behind the program's back with keys not yet saved;
// the person then opens another note: the held text is written beside the
// deleted one at once, so a kill right after loses nothing.
TEST_F(EditorTextX11, HeldTextOfADeletedNoteIsSetAsideWhenLeft) {
    ASSERT_NO_FATAL_FAILURE(openNewNote());
    type("mine");
    ASSERT_TRUE(QFile::remove(note));
    QTest::qWait(3000); // the watcher's report and the autosave's attempt
    // Held on screen while the note shows, and on disk beside it already.
    EXPECT_EQ(test::fileText(aside), before + "mine");
    newNoteAgain();
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 10000)) << "the new note takes the free name";
    QTest::qWait(500);
    killHard();
    EXPECT_EQ(test::fileText(aside), before + "mine");
    EXPECT_FALSE(QFile::exists(vault + "/Untitled (unsaved 2).md")) << "left, the words stay in their one copy";
}

// Keys typed while the "changed by another program" notice shows go into
// the held text; quitting sets all of it aside beside the note.
TEST_F(EditorTextX11, KeysTypedWhileTheChangeNoticeShowsAreKept) {
    ASSERT_NO_FATAL_FAILURE(openNewNote());
    type("mine");
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("theirs\n");
    }
    QTest::qWait(3000); // the notice is up
    type(" more");
    QTest::qWait(500);
    terminate();
    EXPECT_EQ(test::fileText(note), "theirs\n");
    EXPECT_EQ(test::fileText(aside), before + "mine more");
}

// Words set aside at quit; after a restart the note is typed into without
// bringing them back, and held again by another program's change: the newer
// words and the earlier ones stand in the note's one copy, newer first.
TEST_F(EditorTextX11, WordsHeldAgainAfterARestartJoinTheNotesOneCopy) {
    ASSERT_NO_FATAL_FAILURE(openNewNote());
    type("mine");
    ASSERT_NO_FATAL_FAILURE(writeNote("theirs\n"));
    QTest::qWait(3000);
    terminate();
    ASSERT_EQ(test::fileText(aside), before + "mine");

    window = program.start();
    ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
    ASSERT_TRUE(xdo({"key", "ctrl+2"}));
    ASSERT_NO_FATAL_FAILURE(clickToTheEndAndSaveAKey());
    type("again");
    ASSERT_NO_FATAL_FAILURE(writeNote("theirs twice\n"));
    QTest::qWait(3000);
    terminate();
    EXPECT_EQ(test::fileText(note), "theirs twice\n");
    EXPECT_EQ(test::fileText(aside), "theirs\nqagain\n\n---\n\nUnsaved edits of this note set aside earlier:\n\n" +
                                         before + "mine");
    EXPECT_EQ(QDir(vault).entryList({"Untitled (unsaved*"}, QDir::Files), QStringList{"Untitled (unsaved).md"});
}

// `mv` of the open note in a shell: the note follows to its new name, what
// was typed before and after lands there, and the old name stays gone.
TEST_F(EditorTextX11, AShellRenameOfTheOpenNoteIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(openNewNote());
    const QString renamed = vault + "/renamed.md";
    type("one");
    ASSERT_TRUE(QFile::rename(note, renamed));
    QTest::qWait(3000); // the watcher's report
    type("two");
    EXPECT_TRUE(test::waitUntil([&] { return test::fileText(renamed) == before + "onetwo"; }, 10000))
        << test::fileText(renamed).toStdString();
    terminate();
    EXPECT_EQ(test::fileText(renamed), before + "onetwo");
    EXPECT_FALSE(QFile::exists(note));
    EXPECT_FALSE(QFile::exists(aside));
}

// Closing the main window only hides it; the program keeps running in the
// tray, so nothing typed may wait out of sight. Keys not yet saved are
// written; text held against another program's delete or change is set
// aside at once, and the next showing of the window says where. A kill
// right after loses nothing.
struct WindowClosedCase {
    const char* name;
    enum class Outside { nothing, deleted, changed } outside;
};

void PrintTo(const WindowClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowClosedX11 : public EditorTextX11, public ::testing::WithParamInterface<WindowClosedCase> {};

TEST_P(WindowClosedX11, TypedTextReachesTheDiskOrTheCopy) {
    const WindowClosedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openNewNote());
    type("mine");
    if (c.outside == WindowClosedCase::Outside::deleted) {
        ASSERT_TRUE(QFile::remove(note));
    } else if (c.outside == WindowClosedCase::Outside::changed) {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("theirs\n");
    }
    if (c.outside != WindowClosedCase::Outside::nothing)
        QTest::qWait(3000); // the watcher's report: the text is held on screen
    // As a window manager closes it.
    const QString problem = closeWindow(window);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString() << "; the program "
                                   << (app.state() == QProcess::Running ? "runs" : "has ended") << ":\n"
                                   << app.readAll().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !windowShows(); }, 10000)) << "the window did not close";
    ASSERT_EQ(app.state(), QProcess::Running) << "closing the window only hides it";
    if (c.outside == WindowClosedCase::Outside::nothing) {
        EXPECT_TRUE(test::waitUntil([&] { return test::fileText(note) == before + "mine"; }, 10000))
            << test::fileText(note).toStdString();
    } else {
        EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(aside); }, 10000)) << "held out of sight";
    }
    killHard();
    if (c.outside == WindowClosedCase::Outside::nothing) {
        EXPECT_EQ(test::fileText(note), before + "mine");
        EXPECT_FALSE(QFile::exists(aside));
        return;
    }
    EXPECT_EQ(test::fileText(aside), before + "mine");
    EXPECT_EQ(test::fileText(note), c.outside == WindowClosedCase::Outside::deleted ? "<missing>" : "theirs\n");
    // Not yet told: the window was closed. Its next showing (here the next
    // start) says where.
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    const std::optional<QString> told = KeptEditsNotice::take(defaults);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->contains(aside)) << told->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowClosedX11,
    ::testing::Values(WindowClosedCase{"PendingKeys", WindowClosedCase::Outside::nothing},
                      WindowClosedCase{"HeldAfterAnOutsideDelete", WindowClosedCase::Outside::deleted},
                      WindowClosedCase{"HeldAfterAnOutsideChange", WindowClosedCase::Outside::changed}),
    [](const ::testing::TestParamInfo<WindowClosedCase>& info) { return std::string(info.param.name); });
