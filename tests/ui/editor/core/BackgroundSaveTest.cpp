// The note's saves as the program makes them: written on a thread of their
// own, in order, with the session going on meanwhile, and another program's
// write in the gap before the rename offered, never written over.

#include "SessionFixture.h"
#include "support/TestUtil.h"

#include "vault/StampedWrite.h"

#include <QSemaphore>

#include <atomic>

namespace vantle::test {
namespace {

using Notice = MarkdownEditorSession::Notice;

// Holds the writing thread at `moment` of its first write until the test
// lets it go.
class HeldWrite {
public:
    explicit HeldWrite(StampedWrite::Moment at) {
        StampedWrite::setHookForTesting([this, at](StampedWrite::Moment moment, const QString&) {
            if (moment != at || m_passed.exchange(true))
                return;
            m_reached.release();
            EXPECT_TRUE(m_release.tryAcquire(1, 60'000)) << "the write was never let go";
        });
    }
    ~HeldWrite() {
        m_release.release();
        StampedWrite::setHookForTesting({});
    }
    bool reached() { return waitUntil([this] { return m_reached.tryAcquire(); }, 30'000); }
    void release() { m_release.release(); }

private:
    std::atomic<bool> m_passed{false};
    QSemaphore m_reached;
    QSemaphore m_release;
};

class BackgroundSave : public SessionFixture {
public:
    void SetUp() override {
        SessionFixture::SetUp();
        session.setSavesInBackground(true);
        open(a);
    }
    void TearDown() override { StampedWrite::setHookForTesting({}); }
    bool written() {
        return waitUntil([this] { return !session.isWriting(); }, 30'000);
    }
};

// While a write waits on the disk the session takes keys and queues the next
// write; both land in order, the second over the first without a question,
// and the folder's report of the first, seen before it is back, is not
// taken for another program's change.
TEST_F(BackgroundSave, TypingGoesOnWhileAWriteIsOutAndTheWritesLandInOrder) {
    HeldWrite held(StampedWrite::Moment::afterPublish);
    type(QStringLiteral("# Alpha\n\nbody\none\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(held.reached());
    // Here only because the save did not wait for its write.
    EXPECT_TRUE(session.isWriting());
    EXPECT_TRUE(session.isEditorDirty());
    type(QStringLiteral("# Alpha\n\nbody\none\ntwo\n"));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    // The folder's report of the first write while the writes are out.
    ASSERT_EQ(fileText(pathOf(a)), "# Alpha\n\nbody\none\n");
    session.setFileIndex(entries, {});
    EXPECT_EQ(session.notice(), Notice::none);

    held.release();
    ASSERT_TRUE(written());
    EXPECT_EQ(fileText(pathOf(a)), "# Alpha\n\nbody\none\ntwo\n");
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(session.notice(), Notice::none) << session.noticeText().toStdString();
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(u'\n').toStdString();
    ASSERT_FALSE(env.markedStamps.isEmpty());
    EXPECT_EQ(env.markedStamps.last(), FileStamp::of(pathOf(a)));
    // The folder's report after them finds nothing new.
    session.setFileIndex(entries, {});
    settle();
    EXPECT_EQ(session.notice(), Notice::none);
    EXPECT_EQ(session.content(), "# Alpha\n\nbody\none\ntwo\n");
}

// Another program writes the note after the save looked at it and before
// its file took the name: the other text stays, and the person's words are
// offered against it (or, where they changed different parts, both are
// kept), as for a change found before the save.
TEST_F(BackgroundSave, AnotherProgramsWriteJustBeforeTheRenameIsOfferedNotReplaced) {
    const QString mine = QStringLiteral("# Alpha\n\nbody\nmine\n");
    const struct {
        const char* name;
        QString theirs;
        QString onDisk; // after; the other text alone when offered
    } cases[] = {
        {"the same part", "# Alpha\n\nbody\ntheirs\n", "# Alpha\n\nbody\ntheirs\n"},
        {"their tag", "---\ntags:\n  - urgent\n---\n\n# Alpha\n\nbody\n", "---\ntags:\n  - urgent\n---\n\n" + mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBehindOurBack(pathOf(a), "# Alpha\n\nbody\n");
        session.reloadFromDisk();
        ASSERT_TRUE(waitUntil([this] { return !session.isLoading() && session.content() == "# Alpha\n\nbody\n"; }));
        settle();
        env.toasts.clear();
        bool passed = false;
        StampedWrite::setHookForTesting([&](StampedWrite::Moment moment, const QString& path) {
            if (moment == StampedWrite::Moment::beforePublish && !std::exchange(passed, true))
                writeBehindOurBack(path, c.theirs.toUtf8());
        });
        type(mine);
        scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
        ASSERT_TRUE(written());
        StampedWrite::setHookForTesting({});
        if (c.onDisk != c.theirs) {
            scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
            ASSERT_TRUE(written());
        }
        EXPECT_EQ(fileText(pathOf(a)), c.onDisk);
        if (c.onDisk == c.theirs) {
            EXPECT_EQ(session.notice(), Notice::changedOnDisk);
            EXPECT_EQ(session.content(), mine);
            EXPECT_TRUE(session.hasHeldEdits());
            ASSERT_TRUE(session.heldCopyPath());
            EXPECT_EQ(fileText(*session.heldCopyPath()), mine);
            EXPECT_EQ(env.toasts.value(0),
                      "Failed to save: The file was changed by another program since it was opened.");
            session.reloadFromDisk();
            ASSERT_TRUE(waitUntil([this] { return !session.isLoading(); }));
        } else {
            EXPECT_EQ(session.notice(), Notice::none) << session.noticeText().toStdString();
            EXPECT_FALSE(session.isEditorDirty());
        }
    }
}

// A note left while its write is out, whose write then fails: its words are
// set aside beside it, and a toast says where.
TEST_F(BackgroundSave, ANoteLeftWhileItsWriteIsOutKeepsItsWordsWhenTheWriteFails) {
    QSemaphore release;
    std::atomic<int> writes{0};
    session.setWriterForTesting(
        [&](const QString&, const QString&, const std::optional<EditorFile::Stamp>&) -> EditorFile::Stamp {
            if (writes.fetch_add(1) == 0) {
                EXPECT_TRUE(release.tryAcquire(1, 60'000));
            }
            throw Error(QStringLiteral("No space left on device"));
        });
    type(QStringLiteral("# Alpha\n\nbody\nfirst words\n"));
    session.saveNow();
    type(QStringLiteral("# Alpha\n\nbody\nfirst words\nand more\n"));
    session.selectFile(b);
    EXPECT_TRUE(session.isWriting());
    release.release();
    ASSERT_TRUE(written());

    const QString copy = folder + QStringLiteral("/a (unsaved).md");
    EXPECT_EQ(fileText(copy), "# Alpha\n\nbody\nfirst words\nand more\n");
    EXPECT_EQ(env.toasts, QStringList{"Unsaved edits were kept in " + copy});
    EXPECT_EQ(fileText(pathOf(a)), "# Alpha\n\nbody\n");
    EXPECT_EQ(writes.load(), 1) << "the write queued after the failed one is skipped";
}

} // namespace
} // namespace vantle::test
