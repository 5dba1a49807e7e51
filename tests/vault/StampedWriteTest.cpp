// A note's whole-file write that never replaces a version it has not seen,
// with another writer put into each of its gaps.

#include "vault/StampedWrite.h"
#include "vault/TextFile.h"

#include "support/TestUtil.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantle {
namespace {

// Another program's write.
void writeAsAnotherProgram(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(test::writeAsAnotherProgram(path, QString::fromUtf8(bytes)));
}

// Runs another writer once, at `moment` of the next write.
struct OtherWriterAt {
    OtherWriterAt(StampedWrite::Moment moment, std::function<void(const QString&)> write) {
        StampedWrite::setHookForTesting([moment, write, done = false](StampedWrite::Moment now,
                                                                     const QString& path) mutable {
            if (now == moment && !std::exchange(done, true))
                write(path);
        });
    }
    ~OtherWriterAt() { StampedWrite::setHookForTesting({}); }
};

class StampedWriteTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        note = dir.path() + QStringLiteral("/note.md");
        writeAsAnotherProgram(note, "# Note\nfirst\n");
    }
    // Files of the folder, hidden temporary ones included.
    QStringList files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    QString note;
};

TEST_F(StampedWriteTest, WritesTheVersionItSawAndReturnsTheStampOfWhatItWrote) {
    ::chmod(QFile::encodeName(note).constData(), 0600);
    const FileStamp seen = FileStamp::of(note);
    const FileStamp wrote = StampedWrite::replace(note, "# Note\nmine\n", seen);
    EXPECT_EQ(test::fileText(note), "# Note\nmine\n");
    EXPECT_EQ(FileStamp::of(note), wrote);
    EXPECT_NE(wrote, seen);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(note).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "the note keeps its mode";
    EXPECT_EQ(files(), QStringList{"note.md"});
}

// Another writer at each moment between the look at the note and the rename:
// its text stays, and the write says so instead of replacing it.
TEST_F(StampedWriteTest, AChangeBeforeTheRenameIsNeverReplaced) {
    const struct {
        const char* name;
        std::function<void(const QString&)> other;
        QString left; // what the note holds after
    } cases[] = {
        {"rewritten", [](const QString& path) { writeAsAnotherProgram(path, "# Theirs\n"); }, "# Theirs\n"},
        {"replaced by a rename",
         [this](const QString& path) {
             writeAsAnotherProgram(dir.path() + "/other.tmp", "# Renamed in\n");
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(dir.path() + "/other.tmp", path));
         },
         "# Renamed in\n"},
        {"deleted", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAsAnotherProgram(note, "# Note\nfirst\n");
        const FileStamp seen = FileStamp::of(note);
        OtherWriterAt other(StampedWrite::Moment::beforePublish, c.other);
        try {
            StampedWrite::replace(note, "# Note\nmine\n", seen);
            ADD_FAILURE() << "written over another program's change";
        } catch (const StampedWrite::ChangedMeanwhile& changed) {
            EXPECT_EQ(changed.found(), FileStamp::of(note));
        }
        EXPECT_EQ(test::fileText(note), c.left);
        QStringList left = files();
        left.removeAll("note.md");
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    }
}

TEST_F(StampedWriteTest, ANewNoteIsNotWrittenOverOneMadeMeanwhile) {
    const QString fresh = dir.path() + "/fresh.md";
    OtherWriterAt other(StampedWrite::Moment::beforePublish,
                        [](const QString& path) { writeAsAnotherProgram(path, "# Theirs\n"); });
    EXPECT_THROW(StampedWrite::replace(fresh, "# Mine\n", FileStamp{}), StampedWrite::ChangedMeanwhile);
    EXPECT_EQ(test::fileText(fresh), "# Theirs\n");
}

// The stamp returned is of the bytes this write put there, read before the
// name was taken, also where the folder takes no new file and the note is
// written where it stands: another program's write right after it still
// differs from it.
TEST_F(StampedWriteTest, AWriteRightAfterOursIsNotTakenForOurs) {
    for (const bool folderRefusesNewFiles : {false, true}) {
        SCOPED_TRACE(folderRefusesNewFiles ? "written where it stands" : "renamed into place");
        writeAsAnotherProgram(note, "# Note\nfirst\n");
        const FileStamp seen = FileStamp::of(note);
        std::optional<test::WithoutPermissionOverride> refused;
        if (folderRefusesNewFiles) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
            refused.emplace();
        }
        FileStamp wrote;
        {
            OtherWriterAt other(StampedWrite::Moment::afterPublish,
                                [](const QString& path) { writeAsAnotherProgram(path, "# Theirs, at once\n"); });
            wrote = StampedWrite::replace(note, "# Note\nmine\n", seen);
        }
        refused.reset();
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        EXPECT_EQ(test::fileText(note), "# Theirs, at once\n");
        EXPECT_NE(FileStamp::of(note), wrote) << "another program's write taken for ours";
        EXPECT_TRUE(wrote.exists);
    }
}

TEST_F(StampedWriteTest, WhereTheFolderTakesNoNewFileAChangeStillStopsTheWrite) {
    const FileStamp seen = FileStamp::of(note);
    writeAsAnotherProgram(note, "# Theirs\n");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    {
        test::WithoutPermissionOverride refused;
        EXPECT_THROW(StampedWrite::replace(note, "# Note\nmine\n", seen), StampedWrite::ChangedMeanwhile);
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(test::fileText(note), "# Theirs\n");
}

// A rewrite of a note's text (a tag put into its header) beside a save that
// lands between its read and its write: the edit goes into the newer text,
// so neither is lost; a writer that never stops wins after the last try.
TEST_F(StampedWriteTest, ARewriteEditsTheTextThatLandedMeanwhile) {
    const auto tagged = [](const QString& text) { return QStringLiteral("tags: [x]\n") + text; };
    {
        OtherWriterAt save(StampedWrite::Moment::beforePublish,
                           [](const QString& path) { writeAsAnotherProgram(path, "# Note\nsaved words\n"); });
        EXPECT_EQ(textfile::rewrite(note, tagged), "tags: [x]\n# Note\nsaved words\n");
    }
    EXPECT_EQ(test::fileText(note), "tags: [x]\n# Note\nsaved words\n");
    // Nothing to change: nothing written.
    const FileStamp before = FileStamp::of(note);
    EXPECT_EQ(textfile::rewrite(note, [](const QString& text) { return text; }), test::fileText(note));
    EXPECT_EQ(FileStamp::of(note), before);

    int writes = 0;
    StampedWrite::setHookForTesting([&](StampedWrite::Moment now, const QString& path) {
        if (now == StampedWrite::Moment::beforePublish)
            writeAsAnotherProgram(path, QByteArray("# Busy ") + QByteArray::number(++writes) + "\n");
    });
    EXPECT_THROW(textfile::rewrite(note, tagged, 3), StampedWrite::ChangedMeanwhile);
    StampedWrite::setHookForTesting({});
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(test::fileText(note), "# Busy 3\n");
}

} // namespace
} // namespace vantle
