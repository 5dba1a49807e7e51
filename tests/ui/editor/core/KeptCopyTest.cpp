// Copies of a note's unsaved words set aside earlier, met again when the
// note opens: offered, brought back as the note's one copy, and gone once
// their words are in the note.

#include "SessionFixture.h"

#include <QDir>

namespace vantle {
namespace keptcopytest {

using test::readBytes;
using test::writeBytes;

class KeptCopyTest : public test::SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        makeWritesFail();
        writesFail = false;
    }

    QStringList copiesOfA() const { return QDir(folder).entryList({QStringLiteral("a (unsaved*")}, QDir::Files); }
};

// Words set aside while the disk was full: the note offers them when it
// opens again; brought back and held again (the disk still full), they go
// into the same copy; saved into the note at last, the copy goes.
TEST_F(KeptCopyTest, SetAsideWordsComeBackAndStayInOneCopyUntilSaved) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    open(a);
    writesFail = true;
    session.handleEditorTextChange(QStringLiteral("# Alpha\n\nbody\nmine\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(session.hasHeldEdits());
    session.selectFile(b); // set aside
    ASSERT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\n"));

    open(a);
    EXPECT_EQ(session.notice(), Notice::keptCopy);
    EXPECT_EQ(session.keptCopies(), QStringList{copy});
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));

    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmine\n"));
    EXPECT_TRUE(session.isEditorDirty()) << "due for its save";
    EXPECT_FALSE(session.isUndoableRevision()) << "an undo would drop the words the copy then no longer has";
    EXPECT_EQ(session.notice(), Notice::none);
    EXPECT_EQ(env.keptCopies, QStringList{copy}) << "told after a crash";

    // Held again: the same copy follows the words.
    session.handleEditorTextChange(QStringLiteral("# Alpha\n\nbody\nmine\nmore\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(session.hasHeldEdits());
    EXPECT_EQ(session.heldCopyPath(), copy);
    EXPECT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\nmore\n"));
    EXPECT_EQ(copiesOfA(), QStringList{"a (unsaved).md"}) << "one copy per note";

    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nmine\nmore\n"));
    EXPECT_TRUE(copiesOfA().isEmpty()) << "no longer needed";
    EXPECT_TRUE(env.keptCopies.isEmpty());

    // Brought back and saved at once: gone with the save. (A copy from an
    // earlier run, typed on the note as it stands.)
    writeBytes(copy, "# Alpha\n\nkept\n");
    env.recordAsWritten(copy,
                        MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\nmine\nmore\n")));
    open(b);
    open(a);
    session.restoreKeptCopy();
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nkept\n"));
    EXPECT_TRUE(copiesOfA().isEmpty());
}

// A copy of the program's holding just what the note holds (its words were
// put in by hand, or by another program) is not needed: it goes when the
// note opens, and the next start does not tell of it. One that differs
// stays offered. A file of such a name the program never wrote is someone
// else's, whatever it holds: never removed.
TEST_F(KeptCopyTest, ACopyWhoseWordsAreInTheNoteGoesWhenTheNoteOpens) {
    const QString spent = folder + QStringLiteral("/a (unsaved).md");
    const QString kept = folder + QStringLiteral("/a (unsaved 2).md");
    const QString theirs = folder + QStringLiteral("/a (unsaved 3).md");
    writeBytes(spent, "# Alpha\n\nbody\n");
    writeBytes(kept, "# Alpha\n\nother words\n");
    writeBytes(theirs, "# Alpha\n\nbody\n");
    env.rememberKeptCopy(spent);
    env.rememberKeptCopy(kept);
    env.recordAsWritten(spent);
    env.recordAsWritten(kept, MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\n")));
    open(a);
    EXPECT_FALSE(QFileInfo::exists(spent));
    EXPECT_FALSE(env.keptCopy(spent)) << "off the record";
    EXPECT_EQ(readBytes(theirs), QByteArray("# Alpha\n\nbody\n"));
    EXPECT_EQ(session.keptCopies(), QStringList{kept});
    EXPECT_EQ(session.noticeText(), QStringLiteral("Unsaved edits of this note were kept in ") + kept + u'.');
    EXPECT_EQ(env.keptCopies, QStringList{kept});
}

// A write-protected note cannot be saved at all: that is said first, its
// kept copy too, and nothing is brought back into it.
TEST_F(KeptCopyTest, AWriteProtectedNoteSaysSoAndNamesItsCopy) {
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    writeBytes(copy, "# Alpha\n\nmine\n");
    env.recordAsWritten(copy);
    ASSERT_EQ(::chmod(QFile::encodeName(MarkdownEditorSession::pathOf(a)).constData(), 0444), 0);
    open(a);
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::readOnly);
    EXPECT_EQ(session.noticeText(),
              QStringLiteral("This file is write-protected, so it is read-only and won't be saved. Unsaved edits "
                             "of this note were kept in ") +
                  copy + u'.');
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
    EXPECT_FALSE(session.isEditorDirty());

    // Made writable and read again: the copy is offered.
    ASSERT_EQ(::chmod(QFile::encodeName(MarkdownEditorSession::pathOf(a)).constData(), 0644), 0);
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.readAgainIfUnreadable();
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::keptCopy);
}

// The note typed into again without bringing its set-aside words back, and
// held again: the new words go into the same copy, the earlier ones below
// them. Once the new words are saved the copy holds the earlier ones alone,
// still offered; left again instead, Restore brings back both.
TEST_F(KeptCopyTest, NewHeldWordsShareTheCopyOfWordsNeverBroughtBack) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const QByteArray earlier = "# Alpha\n\nbody\nmine\n";
    const QByteArray both =
        "# Alpha\n\nbody\nnew\n\n---\n\nUnsaved edits of this note set aside earlier:\n\n" + earlier;
    writeBytes(copy, earlier);
    // Typed on the note as it stands.
    env.recordAsWritten(copy, MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\n")));
    env.rememberKeptCopy(copy);
    open(a);
    ASSERT_EQ(session.noticeText(), QStringLiteral("Unsaved edits of this note were kept in ") + copy + u'.');

    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nnew\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(session.hasHeldEdits());
    EXPECT_EQ(session.heldCopyPath(), copy);
    EXPECT_EQ(readBytes(copy), both);
    EXPECT_EQ(copiesOfA(), QStringList{"a (unsaved).md"}) << "one copy per note";

    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nnew\n"));
    EXPECT_EQ(readBytes(copy), earlier) << "the earlier words were never brought back";
    EXPECT_EQ(session.keptCopies(), QStringList{copy});
    EXPECT_EQ(session.notice(), Notice::keptCopy);
    EXPECT_EQ(env.keptCopies, QStringList{copy});
    open(b);
    open(a);
    EXPECT_TRUE(session.noticeText().endsWith(QStringLiteral("This note changed after they were kept: Restore "
                                                             "Edits keeps the note's text as it is now in a copy "
                                                             "beside it.")))
        << "the earlier words were typed on the note before this save";

    // Held again and left: the copy holds both; brought back, the newest
    // words are in the note, with nothing of the line under them, and the
    // earlier ones stay in the copy, offered still.
    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nnewer\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    session.selectFile(b);
    writesFail = false;
    ASSERT_EQ(readBytes(copy), QByteArray(both).replace("new\n", "newer\n"));
    open(a);
    EXPECT_EQ(session.noticeText(), QStringLiteral("Unsaved edits of this note were kept in ") + copy + u'.')
        << "the newest words were typed on the note as it stands";
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nnewer\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nnewer\n"));
    EXPECT_EQ(readBytes(copy), earlier);
    EXPECT_EQ(copiesOfA(), QStringList{"a (unsaved).md"}) << "the note's text was what they were typed on";
    EXPECT_EQ(session.keptCopies(), QStringList{copy});
}

// A held copy another program changed is theirs: never written over,
// removed or offered as the program's, whenever the change comes. The words
// still held go into a copy of the program's own, which goes once they are
// saved.
TEST_F(KeptCopyTest, ACopyChangedByAnotherProgramIsTheirsAndLeftAsItIs) {
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const QString ours = folder + QStringLiteral("/a (unsaved 2).md");
    const QByteArray theirs = "# Alpha\n\nbody\nmine\nan agent's line\n";
    open(a);
    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nmine\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_EQ(session.heldCopyPath(), copy);
    test::writeBehindOurBack(copy, theirs);

    type(QStringLiteral("# Alpha\n\nbody\nmine\nmore\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(copy), theirs);
    EXPECT_EQ(session.heldCopyPath(), ours);
    EXPECT_EQ(readBytes(ours), QByteArray("# Alpha\n\nbody\nmine\nmore\n"));
    EXPECT_FALSE(env.keptCopy(copy)) << "off the record";
    EXPECT_EQ(env.keptCopies, QStringList{ours}) << "only the program's own copy is told of";

    // The new copy changed behind the program's back too, then the words
    // are saved: it is not removed with them.
    test::writeBehindOurBack(ours, "their own words\n");
    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nmine\nmore\n"));
    EXPECT_EQ(readBytes(copy), theirs);
    EXPECT_EQ(readBytes(ours), QByteArray("their own words\n"));
    EXPECT_TRUE(session.keptCopies().isEmpty());
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);

    // Held once more and saved: the copy written for these words goes.
    const QString third = folder + QStringLiteral("/a (unsaved 3).md");
    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nmine\nmore\nlast\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_EQ(session.heldCopyPath(), third);
    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_EQ(copiesOfA(), (QStringList{"a (unsaved 2).md", "a (unsaved).md"}));
}

// Whether the note changed after its words were kept is what it holds
// against what they were typed on, not the files' dates: typed keys or
// another program's change since (a copy is written after the change that
// held its words) show the warning, and Restore keeps the note's text as it
// stood in a copy of its own, said where, before the words come back.
TEST_F(KeptCopyTest, RestoreKeepsWhatChangedInTheNoteAfterTheCopyInACopyOfItsOwn) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const QString aside = folder + QStringLiteral("/a (unsaved 2).md");
    const QString told = QStringLiteral("Unsaved edits of this note were kept in ") + copy + u'.';
    const QString changed = QStringLiteral(
        " This note changed after they were kept: Restore Edits keeps the note's text as it is now in a copy "
        "beside it.");
    writeBytes(copy, "# Alpha\n\nbody\nmine\n");
    env.recordAsWritten(copy, MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\n")));
    // The copy dated well after the note: dates say nothing here.
    struct utimbuf later {};
    later.actime = later.modtime = ::time(nullptr) + 3600;
    ASSERT_EQ(::utime(QFile::encodeName(copy).constData(), &later), 0);

    open(a);
    EXPECT_EQ(session.noticeText(), told) << "the note is what the words were typed on";
    type(QStringLiteral("# Alpha\n\nbody\ntyped\n"));
    EXPECT_EQ(session.noticeText(), told + changed);
    type(QStringLiteral("# Alpha\n\nbody\n"));
    EXPECT_EQ(session.noticeText(), told) << "typed back as it was";
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);

    test::writeBehindOurBack(MarkdownEditorSession::pathOf(a), "# Alpha\n\ntheirs\n");
    ASSERT_EQ(::utime(QFile::encodeName(copy).constData(), &later), 0);
    open(b);
    open(a);
    EXPECT_EQ(session.notice(), Notice::keptCopy);
    EXPECT_EQ(session.noticeText(), told + changed);
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmine\n"));
    EXPECT_EQ(readBytes(aside), QByteArray("# Alpha\n\ntheirs\n"));
    EXPECT_EQ(env.toasts.value(env.toasts.size() - 1), QStringLiteral("The note's text before Restore Edits was kept in ") + aside);
    // Named for what it holds, and never offered back as the person's words.
    EXPECT_TRUE(session.keptCopies().isEmpty());
    EXPECT_EQ(session.setAsideTexts(), QStringList{aside});
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nmine\n"));
    EXPECT_EQ(copiesOfA(), QStringList{"a (unsaved 2).md"});
    EXPECT_EQ(session.noticeText(),
              QStringLiteral("The note's text before Restore Edits was kept in ") + aside + u'.');
    EXPECT_FALSE(session.offersRestore());
    EXPECT_FALSE(env.keptCopies.contains(aside)) << "not told at the next start as unsaved edits";

    // Opened again: named the same, still not offered.
    open(b);
    open(a);
    EXPECT_EQ(session.noticeText(),
              QStringLiteral("The note's text before Restore Edits was kept in ") + aside + u'.');
    EXPECT_FALSE(session.offersRestore());
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmine\n")) << "no swap back";
}

// Two conflicts with another program in a row, each left with the words
// held: the copy holds both sets of words, one under the other. Restore
// brings back the newest alone, never the line between them, and the other
// program's newest text is kept beside the note.
TEST_F(KeptCopyTest, RestoreAfterTwoConflictsKeepsTheOtherProgramsTextAndNoSeparator) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const QString aside = folder + QStringLiteral("/a (unsaved 2).md");
    const auto conflict = [&](const QString& mine, const QByteArray& theirs) {
        type(mine);
        test::writeBehindOurBack(MarkdownEditorSession::pathOf(a), theirs);
        session.saveNow();
        ASSERT_EQ(session.notice(), Notice::changedOnDisk);
        session.selectFile(b); // left: the words are set aside
    };
    open(a);
    conflict(QStringLiteral("# Alpha\n\nbody\nmine\n"), "# Alpha\n\nbody\ntheirs\n");
    ASSERT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\n"));
    open(a);
    EXPECT_TRUE(session.noticeText().contains(QStringLiteral("This note changed after they were kept")))
        << session.noticeText().toStdString();
    conflict(QStringLiteral("# Alpha\n\nbody\ntheirs\nmine again\n"), "# Alpha\n\nbody\ntheirs\ntheirs again\n");
    ASSERT_TRUE(readBytes(copy).startsWith("# Alpha\n\nbody\ntheirs\nmine again\n\n---\n")) << readBytes(copy).constData();

    open(a);
    EXPECT_TRUE(session.noticeText().contains(QStringLiteral("This note changed after they were kept")))
        << session.noticeText().toStdString();
    session.restoreKeptCopy();
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\ntheirs\nmine again\n"));
    EXPECT_EQ(readBytes(aside), QByteArray("# Alpha\n\nbody\ntheirs\ntheirs again\n"));
    EXPECT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\n")) << "the first words, offered still";
    EXPECT_EQ(session.keptCopies(), QStringList{copy});
    EXPECT_EQ(session.setAsideTexts(), QStringList{aside});
}

} // namespace keptcopytest
} // namespace vantle
