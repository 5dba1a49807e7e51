/*
 * Checks how a meeting becomes a Markdown file in the notes folder and a row in the file index.
 * Slug and file name are tested as pure functions; the fixture tests then call write with a
 * temporary folder, a database and a controllable clock, and compare the returned entry, the bytes
 * on disk and the stored row. The content hash ties these together: it separates a file that still
 * holds the text written for it, which may be replaced, from an edited or foreign one, which must
 * be left alone.
 */
#include "support/QtPrinters.h"
#include "meetings/MeetingTranscriptFile.h"
#include "meetings/Sha256.h"
#include "meetings/Slug.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "support/TestEnvironment.h"
#include "vault/Frontmatter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

using namespace vantle;

namespace {
// A file that cannot be opened yields a marker text, so a comparison with the expected bytes fails
// visibly instead of matching an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A failed ASSERT leaves only this helper, not the calling test. The file is flushed and closed
// when the local QFile is destroyed.
void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

double utc(int year, int month, int day, int hour, int minute) {
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

// The meeting of the committed golden file.
GranolaMeetingArtifact weeklySync() {
    // The extra 0.75 seconds checks that fractions are cut off: the file shows the capture time as
    // 23:30:00Z.
    return {"m-42", "Weekly Sync (Q3)!", utc(2025, 3, 4, 23, 30) + 0.75, "Ada: hello\nBob: hi\n", "Line one\nLine two"};
}

class MeetingTranscriptFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads the member at each call, so raising now in a test takes effect at once.
        // TearDown must remove the source, because the lambda points into a fixture that is about
        // to be destroyed.
        Clock::setSourceForTesting([this] { return now; });
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override { Clock::setSourceForTesting({}); }

    QString pathOf(const FileEntry& entry) const { return entry.folderPath + "/" + entry.relativePath; }

    double now = 1'750'000'000;
    QString folder = test::sandboxRoot() + "/Notes";
    DatabaseManager db{true};
};
} // namespace

// A run of other characters collapses into one hyphen, and hyphens at either end are dropped.
// Letters outside a-z count as separators and are not transliterated, so "Müller" becomes "m-ller"
// and a title without usable characters gives an empty slug.
TEST(MeetingSlug, KeepsOnlyLowerCaseLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"Weekly Sync (Q3)!", "weekly-sync-q3"},
        {"¡Hola, Müller & Co.!", "hola-m-ller-co"},
        {"--A  b--", "a-b"},
        {"!!!", ""},
        {"日本語の会議", ""},
        {"Straße 2", "stra-e-2"},
    };
    for (const auto& [title, slug] : cases)
        EXPECT_EQ(slugify(QString::fromUtf8(title)), QString::fromLatin1(slug)) << title;
}

TEST(MeetingFileName, UtcDateMeetingIdAndSlug) {
    // The date is the UTC one whatever the zone and locale of the user.
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    // This locale can format numbers with non-Latin digits, which must not reach the file name.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    struct Case {
        GranolaMeetingArtifact meeting;
        const char* name;
    };
    // An empty slug still leaves its hyphen before the extension. Slashes, backslashes and line
    // breaks in the meeting id each become a hyphen while dots stay, and the year is padded to
    // four digits, so 999 gives "0999".
    const Case cases[] = {
        {weeklySync(), "2025-03-04-m-42-weekly-sync-q3.md"},
        {{"m-42", "!!!", utc(2025, 3, 4, 23, 30), "", ""}, "2025-03-04-m-42-.md"},
        {{"a/../../b", "Plan", utc(2025, 3, 5, 0, 10), "", ""}, "2025-03-05-a-..-..-b-plan.md"},
        {{"a\\b\nc", "Plan", utc(999, 1, 2, 0, 0), "", ""}, "0999-01-02-a-b-c-plan.md"},
    };
    for (const Case& c : cases) {
        const QString name = MeetingTranscriptFile::fileName(c.meeting);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        // Without a slash, the name cannot lead out of the meetings folder even when the id
        // contains "..".
        EXPECT_FALSE(name.contains('/'));
    }
}

TEST_F(MeetingTranscriptFileTest, WritesTheGoldenFileAndIndexesIt) {
    const QByteArray golden = readAll(qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") +
                                      "/tests/meetings/meeting-transcript.golden.md");
    EXPECT_EQ(MeetingTranscriptFile::text(weeklySync()).toUtf8(), golden);

    const FileEntry entry = MeetingTranscriptFile::write(weeklySync(), folder, db);
    EXPECT_EQ(entry.folderPath, folder);
    EXPECT_EQ(entry.relativePath, "meetings/2025-03-04-m-42-weekly-sync-q3.md");
    EXPECT_EQ(entry.title, "Weekly Sync (Q3)!");
    // The literal pins the exact bytes, so it has to change together with the golden file.
    EXPECT_EQ(entry.contentHash, "e3eeb06fee5fcf9fa3edd5e98194a283903b429121ad69f97408d8297020b10d");
    EXPECT_EQ(entry.lastModified, now);
    EXPECT_EQ(entry.createdAt, now);
    EXPECT_EQ(readAll(folder + "/meetings/2025-03-04-m-42-weekly-sync-q3.md"), golden);
    // The returned entry must equal the row read back from the database, field by field.
    EXPECT_EQ(db.fetchFile(folder, entry.relativePath), entry);

    // The folder indexer reads the heading as title and finds no tags.
    const TitleAndTags read = titleAndTags(QString::fromUtf8(golden), "fallback");
    EXPECT_EQ(read.title, "Weekly Sync (Q3)!");
    EXPECT_TRUE(read.tags.isEmpty());
}

// Each line break in a frontmatter value becomes a single space, with "\r\n" counting as one. The
// "\n" and the two spaces after "tags:" therefore end up as three spaces. Left in place, the "---"
// line would close the block early and the "tags:" line would be read as real tags.
TEST_F(MeetingTranscriptFileTest, LineBreaksCannotAddFrontmatterLines) {
    GranolaMeetingArtifact meeting = weeklySync();
    meeting.meetingId = "m1\n---\ntags: [owned]";
    meeting.title = "Plan\r\ntags:\n  - owned\u2028x";
    const QString text = MeetingTranscriptFile::text(meeting);
    const auto block = splitFrontmatter(text);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->otherLines, (QStringList{"type: meeting_transcript", "source: granola",
                                              "meeting_id: m1 --- tags: [owned]",
                                              "meeting_title: Plan tags:   - owned x",
                                              "captured_at: 2025-03-04T23:30:00Z"}));
    EXPECT_TRUE(block->tags.isEmpty());
    EXPECT_TRUE(text.contains("\n# Plan\r\ntags:\n  - owned\u2028x\n\n## Summary\n")) << "the body keeps the title";
}

TEST_F(MeetingTranscriptFileTest, RewritingOurOwnFileKeepsItsIndexRow) {
    const FileEntry first = MeetingTranscriptFile::write(weeklySync(), folder, db);
    GranolaMeetingArtifact changed = weeklySync();
    // Differs in case and punctuation only, so the slug is still "weekly-sync-q3" and the second
    // write hits the same path.
    changed.title = "Weekly sync, q3";
    changed.transcript = "Ada: bye";
    now += 100;
    const FileEntry second = MeetingTranscriptFile::write(changed, folder, db);

    // The row is updated in place: id and creation time survive, while title, hash and
    // modification time follow the new text.
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.relativePath, first.relativePath);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(second.lastModified, now);
    EXPECT_EQ(second.title, "Weekly sync, q3");
    const QByteArray text = MeetingTranscriptFile::text(changed).toUtf8();
    EXPECT_EQ(second.contentHash, sha256Hex(text));
    EXPECT_NE(second.contentHash, first.contentHash);
    EXPECT_EQ(readAll(pathOf(second)), text);
    EXPECT_EQ(db.fetchAllFiles(), QList<FileEntry>{second});
}

TEST_F(MeetingTranscriptFileTest, NeverOverwritesAnEditedTranscript) {
    const FileEntry written = MeetingTranscriptFile::write(weeklySync(), folder, db);
    // The appended line makes the bytes on disk differ from the hash stored in the index, as a
    // user's edit would.
    const QByteArray edited = readAll(pathOf(written)) + "- [ ] my own note\n";
    overwrite(pathOf(written), edited);

    GranolaMeetingArtifact rescanned = weeklySync();
    rescanned.summary = "A newer summary";
    now += 100;
    // The old entry comes back unchanged, even though the clock and the summary have moved on, and
    // neither file nor row is touched.
    EXPECT_EQ(MeetingTranscriptFile::write(rescanned, folder, db), written);
    EXPECT_EQ(readAll(pathOf(written)), edited);
    EXPECT_EQ(db.fetchAllFiles(), QList<FileEntry>{written});
}

TEST_F(MeetingTranscriptFileTest, KeepsAFileItDidNotWrite) {
    const QString path = folder + "/meetings/" + MeetingTranscriptFile::fileName(weeklySync());
    ASSERT_TRUE(QDir().mkpath(folder + "/meetings"));
    overwrite(path, "# Someone else's notes\n");

    const FileEntry entry = MeetingTranscriptFile::write(weeklySync(), folder, db);
    EXPECT_EQ(readAll(path), "# Someone else's notes\n");
    // The foreign file is indexed, but without a hash. The second write below finds that row and
    // still leaves the file as it is.
    EXPECT_EQ(entry.contentHash, std::nullopt);
    EXPECT_EQ(db.fetchAllFiles(), QList<FileEntry>{entry});
    EXPECT_EQ(MeetingTranscriptFile::write(weeklySync(), folder, db), entry) << "and keeps it on the next scan";
    EXPECT_EQ(readAll(path), "# Someone else's notes\n");
}

// Matching text is enough to claim the file even without a row, so the new entry gets a hash,
// unlike that of a foreign file.
TEST_F(MeetingTranscriptFileTest, SameTextAgainIsNoEdit) {
    // A file that already holds exactly our text (its row lost) is ours.
    const QString path = folder + "/meetings/" + MeetingTranscriptFile::fileName(weeklySync());
    ASSERT_TRUE(QDir().mkpath(folder + "/meetings"));
    overwrite(path, MeetingTranscriptFile::text(weeklySync()).toUtf8());
    const FileEntry entry = MeetingTranscriptFile::write(weeklySync(), folder, db);
    EXPECT_EQ(entry.contentHash, sha256Hex(readAll(path)));
}

TEST_F(MeetingTranscriptFileTest, FailuresLeaveTheIndexAlone) {
    // The notes folder is a file, so "meetings" cannot be made in it.
    const QString notAFolder = test::sandboxRoot() + "/plain-file";
    overwrite(notAFolder, "x");
    EXPECT_THROW(MeetingTranscriptFile::write(weeklySync(), notAFolder, db), Error);

    // The file's name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(folder + "/meetings/" + MeetingTranscriptFile::fileName(weeklySync())));
    EXPECT_THROW(MeetingTranscriptFile::write(weeklySync(), folder, db), Error);
    EXPECT_TRUE(db.fetchAllFiles().isEmpty());
    // The directory made above is not listed, because only files are asked for; hidden ones are
    // included so that a leftover with a leading dot would show up.
    EXPECT_TRUE(QDir(folder + "/meetings").entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
}
