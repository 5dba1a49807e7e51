// The built program under an X server, typed into with real key events
// while another program deletes, rewrites or renames the open note: every
// key ends in the note, or beside it as "name (unsaved).md", never only in
// memory.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace vantle;

namespace {

QString xdoOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdo(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString noteText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// The program in this test's HOME with one registered folder, a new note
// made with the new-file key, its caret at the end of the text.
class EditorTextX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        note = vault + "/Untitled.md";
        aside = vault + "/Untitled (unsaved).md";
        ASSERT_TRUE(QDir().mkpath(vault));
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
        FolderManager(defaults).registerFolder(vault);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VANTLE_MCP_PORT", QString::number(test::freeLoopbackPort()));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
    }

    void openNewNote() {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(VANTLE_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        const QString pid = QString::number(app.processId());
        ASSERT_TRUE(test::waitUntil(
            [&] {
                window = xdoOutput({"search", "--onlyvisible", "--pid", pid, "--name", "^vantle$"})
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            60000))
            << app.readAll().toStdString();
        ASSERT_TRUE(xdo({"windowmove", "--sync", window, "0", "0"}));
        ASSERT_TRUE(xdo({"windowfocus", "--sync", window}));
        QTest::qWait(500);
        ASSERT_TRUE(xdo({"key", "ctrl+shift+n"}));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 20000))
            << app.readAll().toStdString();
        // A click into the text and a key that must be saved; again while a
        // busy machine has not put the note on screen yet.
        const QString geometry = xdoOutput({"getwindowgeometry", "--shell", window});
        const int width = geometry.section("WIDTH=", 1).section('\n', 0, 0).toInt();
        const int height = geometry.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
        ASSERT_GT(width, 0) << geometry.toStdString();
        bool landed = false;
        for (int attempt = 0; attempt < 8 && !landed; ++attempt) {
            QTest::qWait(1000);
            ASSERT_TRUE(xdo({"windowfocus", "--sync", window}));
            ASSERT_TRUE(xdo({"mousemove", "--window", window, QString::number(width * 3 / 4),
                             QString::number(height * 3 / 4), "click", "1"}));
            ASSERT_TRUE(xdo({"key", "ctrl+End"}));
            ASSERT_TRUE(xdo({"key", "q"}));
            landed = test::waitUntil([&] { return noteText(note).endsWith("q"); }, 3000);
        }
        ASSERT_TRUE(landed) << "the key did not reach the editor: " << noteText(note).toStdString();
        before = noteText(note);
        // The folder watcher takes a change within its quiet time after the
        // program's own save for that save; what the tests do comes after.
        QTest::qWait(1000);
    }
    void type(const QString& text) { ASSERT_TRUE(xdo({"type", "--delay", "40", text})); }
    void newNoteAgain() { ASSERT_TRUE(xdo({"key", "ctrl+shift+n"})); }
    void terminate() {
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
    }
    void killHard() {
        ::kill(pid_t(app.processId()), SIGKILL);
        ASSERT_TRUE(app.waitForFinished(10000));
    }

    QString vault;
    QString note;
    QString aside;
    QString before; // the note's text once it had the keys
    QString window;
    QProcessEnvironment env;
    QProcess app;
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
    EXPECT_FALSE(QFile::exists(aside)) << "held on screen while the note shows";
    newNoteAgain();
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(aside); }, 10000));
    killHard();
    EXPECT_EQ(noteText(aside), before + "mine");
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
    EXPECT_EQ(noteText(note), "theirs\n");
    EXPECT_EQ(noteText(aside), before + "mine more");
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
    EXPECT_TRUE(test::waitUntil([&] { return noteText(renamed) == before + "onetwo"; }, 10000))
        << noteText(renamed).toStdString();
    terminate();
    EXPECT_EQ(noteText(renamed), before + "onetwo");
    EXPECT_FALSE(QFile::exists(note));
    EXPECT_FALSE(QFile::exists(aside));
}
