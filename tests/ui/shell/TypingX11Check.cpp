// The built program on an X server, typed into with real key events
// (xdotool): steady typing reaches the disk at least every three seconds, so
// a kill loses at most the last three seconds.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

using namespace vantle;

namespace {

using test::xdo;

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The program started in this test's HOME with one registered folder and a
// new note made with File > New File, whose editor takes the keys.
class TypingX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb") || !test::ProgramOnDisplay::available())
            GTEST_SKIP() << "needs an X server";
        vault = AppPaths::homeDir() + "/Notes";
        note = vault + "/Untitled.md";
        ASSERT_TRUE(QDir().mkpath(vault));
        test::registerVault(vault);
    }

    // Makes the note and puts the caret at its end; what it holds then.
    void openNewNote(QString* text) {
        const QString window = program.start();
        ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
        QTest::qWait(500);
        ASSERT_TRUE(xdo({"key", "ctrl+shift+n"}));
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(note); }, 20000))
            << app.readAll().toStdString();
        ASSERT_TRUE(readText(note).startsWith("# Untitled"));
        // No click: on a busy machine the screen under the pointer may not be
        // the note's yet. The keys typed after the command reach its text.
        ASSERT_TRUE(xdo({"key", "ctrl+End"}));
        ASSERT_TRUE(xdo({"key", "q"}));
        ASSERT_TRUE(test::waitUntil([&] { return readText(note).endsWith("q"); }, 30000))
            << "the key did not reach the editor: " << readText(note).toStdString() << "\n"
            << app.readAll().toStdString();
        *text = readText(note);
    }

    QString vault;
    QString note;
    test::ProgramOnDisplay program;
    QProcess& app = program.app;
};

} // namespace

TEST_F(TypingX11, SteadyTypingKilledLosesAtMostTheLastThreeSeconds) {
    QString before;
    ASSERT_NO_FATAL_FAILURE(openNewNote(&before));

    // Five seconds of steady typing, a key every 60 ms; when each was sent.
    QElapsedTimer clock;
    clock.start();
    QString typed;
    QList<qint64> sentAt;
    for (int i = 0; clock.elapsed() < 5000; ++i) {
        const QChar letter = QChar(u'a' + i % 26);
        ASSERT_TRUE(xdo({"key", QString(letter)}));
        typed += letter;
        sentAt << clock.elapsed();
        const qint64 next = qint64(i + 1) * 60;
        if (clock.elapsed() < next)
            QTest::qWait(int(next - clock.elapsed()));
    }
    QTest::qWait(500);
    const qint64 killedAt = clock.elapsed();
    ASSERT_TRUE(program.killHard());

    qsizetype due = 0;
    while (due < sentAt.size() && sentAt[due] <= killedAt - 3000)
        ++due;
    const QString onDisk = readText(note);
    ASSERT_TRUE(onDisk.startsWith(before)) << onDisk.toStdString();
    const QString saved = onDisk.mid(before.size());
    std::cout << "typed " << typed.size() << " keys over " << sentAt.last() << " ms; " << saved.size()
              << " on disk at the kill, " << due << " due" << std::endl;
    EXPECT_GE(saved.size(), due);
    EXPECT_TRUE(typed.startsWith(saved)) << saved.toStdString();
}

// Edits held against another program's change are not lost when the
// program is told to quit: they are written beside the note, and the next
// start says where.
TEST_F(TypingX11, QuitWithEditsHeldAgainstAChangeKeepsThemBesideTheNote) {
    QString before;
    ASSERT_NO_FATAL_FAILURE(openNewNote(&before));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "mine"}));
    // Another program writes the note before the autosave: the edits are
    // held for the user's choice.
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("theirs\n");
    }
    QTest::qWait(3000);
    EXPECT_EQ(readText(note), "theirs\n");
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
    EXPECT_EQ(readText(note), "theirs\n");
    EXPECT_EQ(readText(vault + "/Untitled (unsaved).md"), before + "mine");
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    EXPECT_TRUE(defaults.contains("editor.keptUnsavedEdits"));
}

// Held words are on disk within seconds, not only in memory: a kill while
// they are held (another program changed the note, or its save fails)
// finds them beside the note, and the next start is to tell where.
TEST_F(TypingX11, WordsHeldAgainstAChangeSurviveAKill) {
    QString before;
    ASSERT_NO_FATAL_FAILURE(openNewNote(&before));
    ASSERT_TRUE(xdo({"type", "--delay", "40", "mine"}));
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("theirs\n");
    }
    const QString copy = vault + "/Untitled (unsaved).md";
    ASSERT_TRUE(test::waitUntil([&] { return readText(copy) == before + "mine"; }, 3000))
        << "held words copied: " << readText(copy).toStdString();
    // Typed on into the held text: in the copy within seconds.
    ASSERT_TRUE(xdo({"type", "--delay", "40", " and more"}));
    QTest::qWait(2500);
    ASSERT_TRUE(program.killHard());
    EXPECT_EQ(readText(note), "theirs\n");
    EXPECT_EQ(readText(copy), before + "mine and more");
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    EXPECT_EQ(defaults.array("editor.keptUnsavedEdits").value_or(QJsonArray()), QJsonArray{copy});
}

TEST_F(TypingX11, WordsOfAFailedSaveSurviveAKill) {
    QString before;
    ASSERT_NO_FATAL_FAILURE(openNewNote(&before));
    // The note cannot be replaced from now on, as on a full disk.
    if (QProcess::execute("chattr", {"+i", note}) != 0)
        GTEST_SKIP() << "needs chattr +i on the test's folder";
    struct Mutable {
        QString path;
        ~Mutable() { QProcess::execute("chattr", {"-i", path}); }
    } undo{note};
    ASSERT_TRUE(xdo({"type", "--delay", "40", "mine"}));
    const QString copy = vault + "/Untitled (unsaved).md";
    ASSERT_TRUE(test::waitUntil([&] { return readText(copy) == before + "mine"; }, 4000))
        << "held words copied: " << readText(copy).toStdString();
    ASSERT_TRUE(xdo({"type", "--delay", "40", " and more"}));
    QTest::qWait(2500);
    ASSERT_TRUE(program.killHard());
    EXPECT_EQ(readText(note), before);
    EXPECT_EQ(readText(copy), before + "mine and more");
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    EXPECT_EQ(defaults.array("editor.keptUnsavedEdits").value_or(QJsonArray()), QJsonArray{copy});
}

// Words typed into a long note the moment it opens, while its text is still
// on its way in, reach the disk with the note's text whole around them.
TEST_F(TypingX11, WordsTypedAsALongNoteOpensReachTheDisk) {
    QString before;
    ASSERT_NO_FATAL_FAILURE(openNewNote(&before));
    ASSERT_TRUE(program.terminate());

    // About 2 MB of markdown, written while the program is away, so that
    // nothing of it is cached when the note opens again at the next start.
    QString large = QStringLiteral("# Untitled\n\n");
    const QString section = QStringLiteral(
        "## Weekly notes\n\nThe **team** met to review the *roadmap* and the `release` branch.\n"
        "- [ ] Measure the editor\n> Decisions are recorded here.\n\n");
    while (large.size() < 2'000'000)
        large += section;
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(large.toUtf8()), large.toUtf8().size());
    }

    const QString window = program.start();
    ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
    ASSERT_TRUE(xdo({"key", "ctrl+2"}));
    // A click into the editor and words at once.
    const QSize size = test::windowSize(window);
    const int width = size.width();
    const int height = size.height();
    ASSERT_GT(width, 0);
    ASSERT_TRUE(xdo({"mousemove", "--window", window, QString::number(width * 3 / 4),
                     QString::number(height / 4), "click", "1"}));
    // The display is shared with the tests before this one: the keys go to
    // this window, whatever another program did with the focus.
    ASSERT_TRUE(xdo({"windowfocus", "--sync", window}));
    const QString typed = QStringLiteral("qzxv typed words ");
    ASSERT_TRUE(xdo({"type", "--delay", "30", typed}));

    ASSERT_TRUE(test::waitUntil([&] { return readText(note).contains(typed); }, 60000))
        << "the words did not reach the note; the keys went to \""
        << test::xdoOutput({"getwindowfocus", "getwindowname"}).trimmed().toStdString()
        << "\"; the folder holds "
        << QDir(vault).entryList(QDir::Files).join(", ").toStdString()
        << (QFile::exists(vault + "/Untitled (unsaved).md") &&
                    readText(vault + "/Untitled (unsaved).md").contains(typed)
                ? " (the words are in the copy beside it)"
                : "")
        << "\n" << app.readAll().toStdString();
    QString onDisk = readText(note);
    EXPECT_EQ(onDisk.size(), large.size() + typed.size());
    EXPECT_EQ(onDisk.remove(typed), large) << "the note's own text changed around the words";
}
