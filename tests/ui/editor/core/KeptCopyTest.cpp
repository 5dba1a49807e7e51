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

    // Brought back and saved at once: gone with the save.
    writeBytes(copy, "# Alpha\n\nkept\n");
    open(b);
    open(a);
    session.restoreKeptCopy();
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nkept\n"));
    EXPECT_TRUE(copiesOfA().isEmpty());
}

// A copy holding just what the note holds (its words were put in by hand,
// or by another program) is not needed: it goes when the note opens, and
// the next start does not tell of it. One that differs stays offered.
TEST_F(KeptCopyTest, ACopyWhoseWordsAreInTheNoteGoesWhenTheNoteOpens) {
    const QString spent = folder + QStringLiteral("/a (unsaved).md");
    const QString kept = folder + QStringLiteral("/a (unsaved 2).md");
    writeBytes(spent, "# Alpha\n\nbody\n");
    writeBytes(kept, "# Alpha\n\nother words\n");
    env.rememberKeptCopy(spent);
    env.rememberKeptCopy(kept);
    open(a);
    EXPECT_FALSE(QFileInfo::exists(spent));
    EXPECT_EQ(session.keptCopies(), QStringList{kept});
    EXPECT_EQ(session.noticeText(), QStringLiteral("Unsaved edits of this note were kept in ") + kept + u'.');
    EXPECT_EQ(env.keptCopies, QStringList{kept});
}

// A write-protected note cannot be saved at all: that is said first, its
// kept copy too, and nothing is brought back into it.
TEST_F(KeptCopyTest, AWriteProtectedNoteSaysSoAndNamesItsCopy) {
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    writeBytes(copy, "# Alpha\n\nmine\n");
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
    // The note last written two hours ago, its copy one hour ago.
    for (const auto& [path, age] :
         {std::pair{MarkdownEditorSession::pathOf(a), 7200}, std::pair{copy, 3600}}) {
        struct utimbuf then {};
        then.actime = then.modtime = ::time(nullptr) - age;
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &then), 0);
    }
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
    EXPECT_TRUE(session.noticeText().endsWith(QStringLiteral("Restore Edits drops those changes.")))
        << "the copy is dated as its words, before the note's save";

    // Held again and left: the copy holds both; brought back, both are in
    // the note, and the copy goes once they are saved.
    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nnew\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    session.selectFile(b);
    writesFail = false;
    ASSERT_EQ(readBytes(copy), both);
    open(a);
    session.restoreKeptCopy();
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), both);
    EXPECT_TRUE(copiesOfA().isEmpty());
}

// A held copy another program changed is theirs: written over no more, the
// words still held go above what they left in it, and once those are saved
// it stays as they left it, offered with the note and told at the next
// start. Never a second copy.
TEST_F(KeptCopyTest, ACopyChangedByAnotherProgramStaysOfferedAndIsTheOnlyCopy) {
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    open(a);
    writesFail = true;
    type(QStringLiteral("# Alpha\n\nbody\nmine\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_EQ(session.heldCopyPath(), copy);
    test::writeBehindOurBack(copy, "# Alpha\n\nbody\nmine\nan agent's line\n");

    type(QStringLiteral("# Alpha\n\nbody\nmine\nmore\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(copy),
              QByteArray("# Alpha\n\nbody\nmine\nmore\n\n---\n\nUnsaved edits of this note set "
                         "aside earlier:\n\n# Alpha\n\nbody\nmine\nan agent's line\n"));
    EXPECT_EQ(copiesOfA(), QStringList{"a (unsaved).md"});

    // Changed again behind the program's back, then the words are saved.
    test::writeBehindOurBack(copy, "their own words\n");
    writesFail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    EXPECT_EQ(readBytes(MarkdownEditorSession::pathOf(a)), QByteArray("# Alpha\n\nbody\nmine\nmore\n"));
    EXPECT_EQ(readBytes(copy), QByteArray("their own words\n"));
    EXPECT_EQ(session.keptCopies(), QStringList{copy});
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::keptCopy);
    EXPECT_EQ(env.keptCopies, QStringList{copy});
}

// Restore puts the copy's words in place of the note's text: when the note
// changed after the copy was made (another program, or keys typed since it
// opened), the notice says that change is dropped.
TEST_F(KeptCopyTest, RestoreSaysItDropsWhatChangedInTheNoteAfterTheCopy) {
    using Notice = MarkdownEditorSession::Notice;
    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    const QString told = QStringLiteral("Unsaved edits of this note were kept in ") + copy + u'.';
    const QString drops =
        QStringLiteral(" This note changed after they were kept: Restore Edits drops those changes.");
    writeBytes(copy, "# Alpha\n\nbody\nmine\n");

    open(a);
    EXPECT_EQ(session.noticeText(), told) << "the note is as old as the copy";
    type(QStringLiteral("# Alpha\n\nbody\ntyped\n"));
    EXPECT_EQ(session.noticeText(), told + drops);
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(session.noticeText(), told + drops) << "saved, still after the copy";

    test::writeBehindOurBack(MarkdownEditorSession::pathOf(a), "# Alpha\n\ntheirs\n");
    open(b);
    open(a);
    EXPECT_EQ(session.notice(), Notice::keptCopy);
    EXPECT_EQ(session.noticeText(), told + drops);
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmine\n"));
}

} // namespace keptcopytest
} // namespace vantle
