// The built program under an X server, driven with real key events: the
// empty files pane's Shift+Ctrl+N makes a file, and a restart reopens it.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantle;

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FilesKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ProgramOnDisplay::available())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        QDir().mkpath(vault);
        QFile seed(vault + "/seed.md");
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("# Seed\n");
        seed.close();
        test::registerVault(vault);
        program.env.insert("PATH", AppPaths::homeDir() + "/bin:" + program.env.value("PATH"));
    }

    // Starts the program and gives its main window the keyboard.
    QString startWindow() {
        const QString window = program.start();
        if (!window.isEmpty())
            QTest::qWait(1500); // the first reload of the files screen
        return window;
    }
    void key(const QString& window, const QString& keys) {
        test::xdoOutput({"key", "--window", window, "--clearmodifiers", keys});
        QTest::qWait(300);
    }
    void quit() { EXPECT_TRUE(program.terminate(15000)); }

    QString vault;
    test::ProgramOnDisplay program;
    QProcess& app = program.app;
};

} // namespace

TEST_F(FilesKeys, NewFileKeyOnTheEmptyPaneAndARestartReopensIt) {
    QString window = startWindow();
    ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
    key(window, "ctrl+2");
    key(window, "ctrl+shift+n");
    const QString created = vault + "/Untitled.md";
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(created); }, 10000))
        << app.readAll().toStdString();
    QElapsedTimer sinceCreated;
    sinceCreated.start();
    // The new file has the keys: words typed at once, spaces and all, go
    // into it.
    QTest::qWait(500);
    test::xdoOutput({"type", "--window", window, "--delay", "40", "new words"});
    EXPECT_TRUE(test::waitUntil([&] { return readText(created) == "# Untitled\n\nnew words"; }, 10000))
        << readText(created).toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        return !Defaults(AppPaths::configDir() + "/defaults.json")
                    .string("filesView.selectedFileId")
                    .value_or(QString())
                    .isEmpty();
    }));
    // With a file open, File's commands for it are offered: pictured in
    // both appearances, the menu opened again after the switch, and once
    // the toast about the new file has gone from both.
    QTest::qWait(int(std::max<qint64>(0, BoardStore::toastDurationMs + 500 - sinceCreated.elapsed())));
    const QString pid = QString::number(app.processId());
    const QStringList before = test::xdoOutput({"search", "--onlyvisible", "--pid", pid}).split('\n');
    for (int shot = 0; shot < 2; ++shot) {
        if (shot == 1) {
            ASSERT_TRUE(program.switchAppearance());
        }
        key(window, "alt+f");
        EXPECT_TRUE(test::waitUntil([&] {
            return test::xdoOutput({"search", "--onlyvisible", "--pid", pid}).split('\n').size() > before.size();
        }, 5000)) << "File did not open";
        QTest::qWait(300);
        program.savePicture("main-file-menu-file-open");
        key(window, "Escape");
    }
    quit();

    // After the restart the files screen has the file open: a click into
    // the editor and typing reach its text on disk.
    window = startWindow();
    ASSERT_FALSE(window.isEmpty());
    key(window, "ctrl+2");
    QTest::qWait(1000);
    const QStringList geometry = test::xdoOutput({"getwindowgeometry", "--shell", window}).split('\n');
    int width = 0;
    int height = 0;
    for (const QString& line : geometry) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    ASSERT_GT(width, 0);
    test::xdoOutput({"mousemove", "--window", window, "--sync", QString::number(width * 3 / 4),
                     QString::number(height * 3 / 4)});
    test::xdoOutput({"click", "1"});
    QTest::qWait(300);
    test::xdoOutput({"type", "--window", window, "--delay", "40", "zq"});
    EXPECT_TRUE(test::waitUntil([&] { return readText(created).contains("zq"); }, 10000))
        << readText(created).toStdString();
    quit();
}

// The outline by keys alone: from the search field into the outline, to a
// note by its name, and Return: the editor has the keys, the caret where
// the body starts (after the frontmatter), so the letters typed reach the
// note on disk there, and nothing else opens.
TEST_F(FilesKeys, ReturnInTheOutlineOpensTheNoteForTyping) {
    const QString plan = vault + "/plan.md";
    {
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("---\ntags: [work]\n---\n\n# Plan\n\nFirst line\n");
    }
    const QString window = startWindow();
    ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
    key(window, "ctrl+f");        // the files' search field
    key(window, "Tab");           // the tag filter
    key(window, "Tab");           // the outline
    key(window, "End");           // the folder's row
    key(window, "Right");         // open
    test::xdoOutput({"type", "--window", window, "--delay", "60", "plan"});
    QTest::qWait(600);
    key(window, "Return");
    QTest::qWait(800);
    test::xdoOutput({"type", "--window", window, "--delay", "40", "zq"});
    EXPECT_TRUE(test::waitUntil(
        [&] { return readText(plan) == "---\ntags: [work]\n---\n\nzq# Plan\n\nFirst line\n"; }, 10000))
        << readText(plan).toStdString();
    EXPECT_EQ(readText(vault + "/seed.md"), "# Seed\n");
    quit();
}
