// The built program under an X server, typed into with real key events the
// moment a note opens: every key typed after the command that opens or
// makes the note, and every click and move made while its text loads, ends
// in that note, in order, where the caret is.
#include "platform/AppPaths.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using test::keyNames;
using test::xdo;

class KeysAfterOpening : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ProgramOnDisplay::available())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        ASSERT_TRUE(QDir().mkpath(vault));
        test::registerVault(vault);
    }

    void start() {
        window = program.start();
        ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
        QTest::qWait(1500); // the first reload of the files screen
    }
    void keys(const QStringList& names, int delayMs = 5) {
        ASSERT_TRUE(xdo(QStringList{"key", "--delay", QString::number(delayMs)} + names));
    }
    void type(const QString& text, int delayMs) {
        ASSERT_TRUE(xdo({"type", "--delay", QString::number(delayMs), text}));
    }
    // Waits for the note to hold `wanted`; what it holds.
    QString settled(const QString& path, const QString& wanted) {
        test::waitUntil([&] { return test::fileText(path) == wanted; }, 20000);
        return test::fileText(path);
    }

    QString vault;
    QString window;
    test::ProgramOnDisplay program;
    QProcess& app = program.app;
};

// Ctrl+Shift+N and the words right after it, from the Board and from the
// Files screen, typed after the chord or sent with it as one stream of keys.
struct NewNoteCase {
    const char* name;
    const char* screenKey; // empty: the Board, where the program starts
    bool oneStream;        // the chord and the line as one stream, 5 ms a key
    int delayMs;           // else the line typed once the chord is sent
};

void PrintTo(const NewNoteCase& c, std::ostream* os) {
    *os << c.name;
}

class NewNoteKeys : public KeysAfterOpening, public ::testing::WithParamInterface<NewNoteCase> {};

TEST_P(NewNoteKeys, TheWordsTypedAfterTheChordAreTheNotesInOrder) {
    const NewNoteCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    if (*c.screenKey) {
        ASSERT_NO_FATAL_FAILURE(keys({c.screenKey}));
        QTest::qWait(500);
    }
    const QString line = QStringLiteral("quick1ytazsisktnoverthelazydog");
    if (c.oneStream) {
        ASSERT_NO_FATAL_FAILURE(keys(QStringList{"ctrl+shift+n"} + keyNames(line)));
    } else {
        ASSERT_NO_FATAL_FAILURE(keys({"ctrl+shift+n"}));
        ASSERT_NO_FATAL_FAILURE(type(line, c.delayMs));
    }
    const QString note = vault + "/Untitled.md";
    EXPECT_EQ(settled(note, "# Untitled\n\n" + line), "# Untitled\n\n" + line) << app.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewNoteKeys,
    ::testing::Values(NewNoteCase{"BoardTypedAt5ms", "", false, 5}, NewNoteCase{"BoardTypedAt60ms", "", false, 60},
                      NewNoteCase{"BoardOneStream", "", true, 5}, NewNoteCase{"FilesTypedAt20ms", "ctrl+2", false, 20},
                      NewNoteCase{"FilesOneStream", "ctrl+2", true, 5}),
    [](const ::testing::TestParamInfo<NewNoteCase>& info) { return std::string(info.param.name); });

// A second new note made while the first has the keys: the words after the
// chord go into the second, none into the first.
TEST_F(KeysAfterOpening, ASecondNewNoteTakesTheWordsAfterItsChord) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+shift+n"}));
    ASSERT_NO_FATAL_FAILURE(type("first", 20));
    const QString first = vault + "/Untitled.md";
    ASSERT_EQ(settled(first, "# Untitled\n\nfirst"), "# Untitled\n\nfirst");
    ASSERT_NO_FATAL_FAILURE(keys(QStringList{"ctrl+shift+n"} + keyNames("second2")));
    const QString second = vault + "/Untitled 2.md";
    EXPECT_EQ(settled(second, "# Untitled 2\n\nsecond2"), "# Untitled 2\n\nsecond2");
    EXPECT_EQ(test::fileText(first), "# Untitled\n\nfirst");
}

// An 8 MB note opened from the outline: a click into it, Ctrl+End and the
// words typed at once land at its end, once its text is in.
TEST_F(KeysAfterOpening, AClickAndCtrlEndWhileALargeNoteLoadsPutTheWordsAtItsEnd) {
    const QString big = vault + "/big.md";
    QByteArray text = "# Big note\n\n";
    while (text.size() < 8 * 1024 * 1024)
        text += "A line of the long note, with words enough to wrap once in a narrow window.\n";
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    // To the note by keys: the files' search field, the outline, the
    // folder's row opened, the note by its name.
    for (const char* key : {"ctrl+f", "Tab", "Tab", "End", "Right"}) {
        ASSERT_NO_FATAL_FAILURE(keys({key}));
        QTest::qWait(300);
    }
    ASSERT_NO_FATAL_FAILURE(type("big", 60));
    QTest::qWait(600);
    const QSize size = test::windowSize(window);
    ASSERT_GT(size.width(), 0);
    // Return opens it; the click, Ctrl+End and the words follow at once, in
    // one stream, while its text is still on its way.
    ASSERT_TRUE(xdo({"key", "Return", "mousemove", "--window", window, QString::number(size.width() * 3 / 4),
                     QString::number(size.height() * 3 / 4), "click", "1", "key", "ctrl+End", "type", "--delay",
                     "5", "TYPED-WHILE-LOADING"}));
    const QString wanted = QString::fromUtf8(text) + "TYPED-WHILE-LOADING";
    const QString onDisk = settled(big, wanted);
    EXPECT_TRUE(onDisk == wanted) << "starts " << onDisk.left(60).toStdString() << " … ends "
                                  << onDisk.right(60).toStdString();
}

} // namespace
