// Words the last session could not save, met at the next start in the
// built program read over AT-SPI: said under the top bar, naming the note,
// at every start until the person acts; Open shows the note, which offers
// the words back, and once they are in it the copy is gone.
#include "AtspiProgram.h"

#include "support/ProgramOnDisplay.h"

#include "vault/KeptCopyRecord.h"

#include <QJsonArray>
#include <QUuid>

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

class KeptCopiesX11 : public AtspiProgram {
protected:
    static void writeFiles(std::initializer_list<std::pair<QString, QByteArray>> files) {
        for (const auto& [path, bytes] : files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
};

TEST_F(KeptCopiesX11, EachCopyIsSaidUntilActedOnAndItsWordsComeBack) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/plan.md";
    const QString copy = vault + "/plan (unsaved).md";
    ASSERT_TRUE(QDir().mkpath(vault));
    writeFiles({{note, "# Plan\n\nbody\n"}, {copy, "# Plan\n\nbody\nkept words\n"}});
    registerVault(vault);
    // As a session that ended with the words set aside leaves it, the words
    // typed on the note as it stands.
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    defaults.setArray("editor.keptUnsavedEdits", QJsonArray{copy});
    KeptCopyRecord::set(defaults, copy,
                        KeptCopy::of("# Plan\n\nbody\nkept words\n", KeptCopy::Holds::edits,
                                     KeptCopy::digestOf("# Plan\n\nbody\n")));
    defaults.waitForSaves(); // before the program reads the file
    const QString line = "Unsaved edits of \"plan\" from the last session were kept in " + copy;

    start(true);
    ASSERT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << log();
    // Longer than any toast stays.
    spin(4000);
    EXPECT_TRUE(shows(line)) << "gone before the person acted";

    // Not acted on: said again at the next start.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << log();
    start(true);
    ASSERT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << log();

    ASSERT_TRUE(press("Open"));
    ASSERT_TRUE(waitUntil([&] { return shows("Restore Edits"); }, 30000)) << log();
    EXPECT_TRUE(shows("Unsaved edits of this note were kept in " + copy + "."));
    EXPECT_FALSE(shows(line)) << "acted on";
    ASSERT_TRUE(press("Restore Edits"));
    EXPECT_TRUE(waitUntil([&] { return fileText(note) == "# Plan\n\nbody\nkept words\n"; }, 20000))
        << fileText(note).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(copy); }, 20000)) << "no longer needed";
}

// Words typed while another program rewrites the note: the conflict is
// shown, the program quits with the words set aside, and at the next start
// the note says it changed after they were kept. Restore Edits brings the
// words back and keeps the other program's text beside the note.
TEST_F(KeptCopiesX11, RestoreAfterAConflictKeepsTheOtherProgramsText) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/Untitled.md";
    const QString copy = vault + "/Untitled (unsaved).md";
    const QString aside = vault + "/Untitled (unsaved 2).md";
    const QByteArray theirs = "# Theirs\n\nan agent's line\n";
    ASSERT_TRUE(QDir().mkpath(vault));
    registerVault(vault);
    start(true);
    const QString pid = QString::number(program.processId());
    QString window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = xdoOutput({"search", "--onlyvisible", "--pid", pid, "--name", "^vantle$"}).section('\n', 0, 0);
            return !window.isEmpty();
        },
        60000))
        << log();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(key("ctrl+shift+n"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(note); }, 20000)) << log();
    spin(1500);

    // Typing steadily; once the first words are saved, so that the keys
    // surely reach the note, another program writes it as the typing goes on.
    QProcess typing;
    // About 40 ms a key: the delay is split between a key's press and release.
    typing.start("xdotool", {"type", "--delay", "80",
                             "my words, typed on and on while it changes, and on, and on, and on, "
                             "still typing while the other program writes the note under them, "
                             "and on past the autosave, and past the change it holds against"});
    ASSERT_TRUE(typing.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return fileText(note).contains("my words"); }, 20000)) << log();
    // Typed past that save: the change then meets unsaved words whenever the
    // note sees it. With nothing unsaved the note would rightly just show it.
    const std::vector<Node> shownNow = walk();
    const Node* editor = find(shownNow, "Editor", ATSPI_ROLE_TEXT);
    ASSERT_TRUE(editor);
    const std::shared_ptr<AtspiAccessible> editorObject = editor->handle;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString saved = fileText(note);
            const QString shown = textOf(editorObject.get());
            return shown.startsWith(saved) && shown.size() > saved.size();
        },
        20000))
        << textOf(editorObject.get()).toStdString();
    ASSERT_EQ(typing.state(), QProcess::Running) << "typed too fast to change the note under the keys";
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(theirs);
    }
    ASSERT_TRUE(typing.waitForFinished(20000));
    ASSERT_TRUE(waitUntil([&] { return shows("Keep My Changes"); }, 20000)) << log();
    EXPECT_EQ(fileText(note).toUtf8(), theirs);

    // Quit: the words are set aside, and told at the next start.
    ASSERT_TRUE(key("ctrl+q"));
    ASSERT_TRUE(program.waitForFinished(30000)) << log();
    const QString mine = fileText(copy);
    ASSERT_TRUE(mine.contains("typed on and on")) << mine.toStdString();
    ASSERT_FALSE(mine.contains("an agent's line")) << mine.toStdString();

    start(true);
    const auto restoreShows = [&] { return shows("Restore Edits"); };
    if (!waitUntil(restoreShows, 20000)) {
        ASSERT_TRUE(press("Open")) << log();
        ASSERT_TRUE(waitUntil(restoreShows, 30000)) << log();
    }
    const auto warned = [&] {
        for (const auto& node : walk()) {
            if (node.name.contains("This note changed after they were kept"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(warned, 10000)) << "the note changed after the words were kept";
    ASSERT_TRUE(press("Restore Edits"));
    EXPECT_TRUE(waitUntil([&] { return fileText(note) == mine; }, 20000)) << fileText(note).toStdString();
    EXPECT_EQ(fileText(aside).toUtf8(), theirs) << "the other program's text is kept";
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(copy); }, 20000)) << "its words are in the note";
}

// Beside the person's words in the program's copy, another program made a
// file of a copy's name. Restore Edits brings back the person's words alone,
// keeps the note's text beside it under a name that says what it holds, and
// offers nothing more; the other program's file stays as it was.
TEST_F(KeptCopiesX11, RestoreEditsLeavesAFileItNeverWroteAlone) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/restnote.md";
    const QString ours = vault + "/restnote (unsaved).md";
    const QString theirs = vault + "/restnote (unsaved 2).md";
    const QString aside = vault + "/restnote (unsaved 3).md";
    const QByteArray noteText = "# Restnote\n\nthe note as it stands\n";
    const QByteArray mine = "# Restnote\n\nthe person's own words\n";
    const QByteArray foreign = "# Restnote\n\nanother program's file\n";
    ASSERT_TRUE(QDir().mkpath(vault));
    writeFiles({{note, noteText}, {ours, mine}, {theirs, foreign}});
    registerVault(vault);
    // The program's copy, from a session that ended with the words set
    // aside; what they were typed on, not known.
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    defaults.setArray("editor.keptUnsavedEdits", QJsonArray{ours});
    KeptCopyRecord::set(defaults, ours, KeptCopy::of(mine, KeptCopy::Holds::edits));
    defaults.waitForSaves();

    // The first start indexes the folder; the next one's line opens the note.
    const QString line = "Unsaved edits of \"restnote\" from the last session were kept in " + ours;
    start(true);
    ASSERT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << log();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << log();
    start(true);
    ASSERT_TRUE(waitFor("Open", ATSPI_ROLE_INVALID, 60000)) << log();
    ASSERT_TRUE(press("Open"));
    ASSERT_TRUE(waitUntil([&] { return shows("Restore Edits"); }, 30000)) << log();
    const auto names = [&](const QString& path) {
        for (const Node& node : walk()) {
            if (node.name.contains(path))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(names(ours));
    EXPECT_FALSE(names(theirs)) << "offered a file the program never wrote";

    ASSERT_TRUE(press("Restore Edits"));
    EXPECT_TRUE(waitUntil([&] { return fileText(note).toUtf8() == mine; }, 20000))
        << fileText(note).toStdString();
    EXPECT_EQ(fileText(aside).toUtf8(), noteText) << "the note's text is kept";
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(ours); }, 20000)) << "its words are in the note";
    const QString named = "The note's text before Restore Edits was kept in " + aside + ".";
    EXPECT_TRUE(waitUntil([&] { return shows(named) && !shows("Restore Edits"); }, 20000))
        << "the note's own text is named for what it is, and not offered as the person's words";
    // Longer than the copy of words saved into the note took to go.
    spin(4000);
    EXPECT_TRUE(QFile::exists(theirs));
    EXPECT_EQ(fileText(theirs).toUtf8(), foreign);
    EXPECT_EQ(fileText(note).toUtf8(), mine);
}

// A save cut short (the program killed mid-write) left the file writer's
// temporary files in the notes folder. At the next start the one whose
// words are all in the note goes; the one holding words the note lacks is
// kept as a copy of the note, as readable as the note, on record as the
// program's own, and said in a toast.
TEST_F(KeptCopiesX11, ASaveCutShortIsKeptOrRemovedAtTheNextStart) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/plan.md";
    const QString copy = vault + "/plan (unsaved).md";
    const QByteArray noteText = "# Plan\n\nbody\n";
    const QByteArray words = "# Plan\n\nbody\nwords that never reached the note\n";
    const auto temporary = [&] {
        return vault + "/." + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".tmp";
    };
    const QString kept = temporary();
    const QString spent = temporary();
    ASSERT_TRUE(QDir().mkpath(vault));
    writeFiles({{note, noteText}, {kept, words}, {spent, "# Plan\n\nbo"}});
    for (const QString& path : {note, kept, spent}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        // Left by a run that ended before this one.
        struct utimbuf times {};
        times.actime = times.modtime = ::time(nullptr) - 120;
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    registerVault(vault);

    start(true);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(kept) && !QFile::exists(spent); }, 60000)) << log();
    EXPECT_EQ(fileText(copy).toUtf8(), words);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fileText(note).toUtf8(), noteText);
    const QString told = "Unsaved edits from the last session were kept in " + copy;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const Node& node : walk()) {
                if (node.role == ATSPI_ROLE_ALERT && node.name.startsWith(told))
                    return true;
            }
            return false;
        },
        20000))
        << "no toast";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << log();
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    const std::optional<KeptCopy> record = KeptCopyRecord::entry(defaults, copy);
    ASSERT_TRUE(record) << "not on record as the program's own copy";
    EXPECT_TRUE(record->isAsWritten(words));
    EXPECT_EQ(QDir(vault).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"plan (unsaved).md", "plan.md"}));
}

} // namespace
} // namespace vantle
