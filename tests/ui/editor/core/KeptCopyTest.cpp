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

} // namespace keptcopytest
} // namespace vantle
