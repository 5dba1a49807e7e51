// Which copies are the program's own: only those it wrote and recorded, as
// it wrote them, are offered, restored or removed; they are no more
// readable than their note; and Restore Edits never goes on without the
// note's own text kept.

#include "SessionFixture.h"

#include <QDir>

#include <sys/stat.h>

namespace vantle {
namespace keptcopyownershiptest {

using test::readBytes;
using test::writeBytes;

class KeptCopyOwnershipTest : public test::SessionFixture {
public:
    QString note() const { return MarkdownEditorSession::pathOf(a); }
    QString copyNamed(const char* mark) const {
        return folder + QStringLiteral("/a (") + mark + QStringLiteral(").md");
    }
    static mode_t modeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

// The person's words in the program's copy, and files of copies' names it
// never wrote (another program's, or its own changed since): only the
// program's copy is offered and brought back; the note's text is set aside
// beside them, and once the words are saved the program's copy goes. The
// others stay byte for byte, and pressing Restore Edits again swaps nothing.
TEST_F(KeptCopyOwnershipTest, OnlyTheProgramsOwnCopyIsOfferedRestoredAndRemoved) {
    const QString ours = copyNamed("unsaved");
    const QString aside = copyNamed("unsaved 4");
    const struct {
        const char* mark;
        QByteArray bytes;
        bool recordedBefore; // the program wrote it, then someone else changed it
    } others[] = {
        {"unsaved 2", "# Alpha\n\nanother program's text\n", false},
        {"unsaved 3", "# Alpha\n\nbody\n", true}, // what the note holds: would be spent, were it ours
    };
    writeBytes(ours, "# Alpha\n\nbody\nmy words\n");
    env.recordAsWritten(ours); // typed on what, not known
    for (const auto& other : others) {
        if (other.recordedBefore) {
            writeBytes(copyNamed(other.mark), "# Alpha\n\nwords the program wrote\n");
            env.recordAsWritten(copyNamed(other.mark), MarkdownEditorSession::digestOf("# Alpha\n\nbody\n"));
        }
        writeBytes(copyNamed(other.mark), other.bytes);
    }

    open(a);
    EXPECT_EQ(session.keptCopies(), QStringList{ours});
    EXPECT_TRUE(session.offersRestore());
    EXPECT_FALSE(session.noticeText().contains(QStringLiteral("unsaved 2")))
        << session.noticeText().toStdString();
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmy words\n"));
    EXPECT_EQ(readBytes(aside), QByteArray("# Alpha\n\nbody\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    EXPECT_EQ(readBytes(note()), QByteArray("# Alpha\n\nbody\nmy words\n"));
    EXPECT_FALSE(QFileInfo::exists(ours)) << "its words are in the note";
    EXPECT_EQ(session.noticeText(),
              QStringLiteral("The note's text before Restore Edits was kept in ") + aside + u'.');
    EXPECT_FALSE(session.offersRestore());
    session.restoreKeptCopy();
    open(b);
    open(a);
    EXPECT_FALSE(session.offersRestore());
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmy words\n"));
    for (const auto& other : others)
        EXPECT_EQ(readBytes(copyNamed(other.mark)), other.bytes) << other.mark;
}

// Changed by someone else between the offer and the press: not restored,
// not removed, said so, and offered no more.
TEST_F(KeptCopyOwnershipTest, ACopyChangedAfterTheOfferIsLeftAsItIs) {
    const QString copy = copyNamed("unsaved");
    writeBytes(copy, "# Alpha\n\nbody\nmine\n");
    env.recordAsWritten(copy, MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\n")));
    open(a);
    ASSERT_TRUE(session.offersRestore());
    test::writeBehindOurBack(copy, "their words\n");
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(readBytes(copy), QByteArray("their words\n"));
    EXPECT_FALSE(session.offersRestore());
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none);
    ASSERT_FALSE(env.toasts.isEmpty());
    EXPECT_TRUE(env.toasts.constLast().startsWith(QStringLiteral("Edits were not restored: ") + copy));
}

// The note's text could not be kept beside it: nothing is restored, the
// note holds its text on screen and on disk, and the words stay offered in
// their copy.
TEST_F(KeptCopyOwnershipTest, RestoreStopsWhenTheNotesTextCannotBeSetAside) {
    const QString copy = copyNamed("unsaved");
    writeBytes(copy, "# Alpha\n\nbody\nmine\n");
    env.recordAsWritten(copy); // typed on what, not known: the note's text is set aside first
    bool copiesFail = true;
    session.setCopyWriterForTesting([&](const QString& near, const QByteArray& bytes, mode_t mode) {
        if (copiesFail)
            throw Error(QStringLiteral("No space left on device"));
        return unsavedcopy::writeBeside(near, bytes, mode);
    });
    open(a);
    ASSERT_TRUE(session.offersRestore());
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\n"));
    EXPECT_FALSE(session.isEditorDirty());
    scheduler.advance(MarkdownEditorSession::autosaveCapMs);
    EXPECT_EQ(readBytes(note()), QByteArray("# Alpha\n\nbody\n"));
    EXPECT_EQ(readBytes(copy), QByteArray("# Alpha\n\nbody\nmine\n"));
    EXPECT_TRUE(session.offersRestore());
    ASSERT_FALSE(env.toasts.isEmpty());
    EXPECT_EQ(
        env.toasts.constLast(),
        QStringLiteral("Edits were not restored: the note's text as it is now could not be kept beside it."));

    // Room again: restored, the note's text beside it.
    copiesFail = false;
    session.restoreKeptCopy();
    EXPECT_EQ(session.content(), QStringLiteral("# Alpha\n\nbody\nmine\n"));
    EXPECT_EQ(readBytes(copyNamed("unsaved 2")), QByteArray("# Alpha\n\nbody\n"));
}

// Every copy takes its note's mode: the held words' copy as first written
// and as written over, the note's text set aside by Restore Edits, and the
// earlier words put back.
TEST_F(KeptCopyOwnershipTest, CopiesAreNoMoreReadableThanTheirNote) {
    const mode_t umask = ::umask(022);
    for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        open(b); // what the last round typed is saved
        for (const QString& name : QDir(folder).entryList({QStringLiteral("a (unsaved*")}, QDir::Files))
            QFile::remove(folder + u'/' + name);
        writeBytes(note(), "# Alpha\n\nbody\n");
        ASSERT_EQ(::chmod(QFile::encodeName(note()).constData(), mode), 0);
        const QString earlier = copyNamed("unsaved");
        writeBytes(earlier, "# Alpha\n\nearlier\n");
        env.recordAsWritten(earlier, MarkdownEditorSession::digestOf(QStringLiteral("# Alpha\n\nbody\n")));
        open(b);
        open(a);
        makeWritesFail();
        type(QStringLiteral("# Alpha\n\nbody\nheld\n"));
        scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
        ASSERT_EQ(session.heldCopyPath(), earlier) << "the earlier words' copy takes the held ones";
        EXPECT_EQ(modeOf(earlier), mode);
        writesFail = false;
        scheduler.advance(MarkdownEditorSession::retryDelayMs);
        ASSERT_EQ(readBytes(earlier), QByteArray("# Alpha\n\nearlier\n")) << "put back";
        EXPECT_EQ(modeOf(earlier), mode);

        // A new copy, and the note's text set aside.
        writesFail = true;
        type(QStringLiteral("# Alpha\n\nbody\nheld\nagain\n"));
        session.selectFile(b);
        writesFail = false;
        test::writeBehindOurBack(note(), "# Alpha\n\ntheirs\n");
        ASSERT_EQ(::chmod(QFile::encodeName(note()).constData(), mode), 0);
        open(a);
        ASSERT_TRUE(session.offersRestore());
        session.restoreKeptCopy();
        const QStringList copies = QDir(folder).entryList({QStringLiteral("a (unsaved*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 2) << copies.join(u',').toStdString();
        for (const QString& name : copies)
            EXPECT_EQ(modeOf(folder + u'/' + name), mode) << name.toStdString();
    }
    ::umask(umask);
}

} // namespace keptcopyownershiptest
} // namespace vantle
