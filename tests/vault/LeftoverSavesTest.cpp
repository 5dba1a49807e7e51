// What saves cut short leave in a notes folder, met at the next start: gone
// when their words are all beside them, else kept as a copy of the note
// they are nearest to; anything not of the writer's own naming, or written
// since this run began, untouched.
#include "vault/LeftoverSaves.h"

#include "platform/SafeFileWriter.h"
#include "vault/UnsavedCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace vantle;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644, qint64 ageSeconds = 60) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    struct utimbuf times {};
    times.actime = times.modtime = ::time(nullptr) - ageSeconds;
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// A name the writer itself would give.
QString temporaryName(int n) {
    return QStringLiteral(".%1-1234-4ABC-9DEF-0123456789AB.tmp").arg(n, 8, 10, QChar(u'0'));
}

const QByteArray kNote = "# Plan\n\nfirst line\nsecond line\n";

} // namespace

// The writer's own temporary names are what the start-up looks for; any
// drift between the two would leave them for good.
TEST(LeftoverSaves, TheWritersOwnTemporaryNamesAreKnown) {
    QTemporaryDir dir;
    SafeFileWriter writer(dir.path(), "text");
    EXPECT_TRUE(SafeFileWriter::isTemporaryName(QFileInfo(writer.temporaryPath()).fileName()));
    for (const char* name :
         {".tmp", "x.tmp", ".a1b2c3d4-1234-4abc-9def-0123456789ab.tmp",
          ".00000001-1234-4ABC-9DEF-0123456789AB.tmp.md", "00000001-1234-4ABC-9DEF-0123456789AB.tmp",
          ".00000001-1234-4ABC-9DEF-0123456789AB.TMP"})
        EXPECT_FALSE(SafeFileWriter::isTemporaryName(QString::fromLatin1(name))) << name;
}

TEST(LeftoverSaves, EachLeftoverIsRemovedOrKeptAsACopyOfItsNote) {
    const struct {
        const char* name;
        QByteArray leftover;
        // The copy kept, in the folder; none: removed.
        const char* copy;
    } cases[] = {
        {"the note as it stands", kNote, nullptr},
        {"a note cut short mid-line", kNote.left(kNote.size() - 8), nullptr},
        {"a note cut mid-character", "# Plan\n\nfirst line \xC3", nullptr},
        {"an older text with fewer lines", "# Plan\n\nfirst line\n", nullptr},
        {"nothing written", "", nullptr},
        {"no text at all", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\xff\xfe", 12), nullptr},
        {"words the note lacks", kNote + "words that never reached it\n", "plan (unsaved).md"},
        {"a line twice where the note has it once", kNote + "second line\n", "plan (unsaved).md"},
        {"words of no note there", "# Shopping\n\neggs\n", "Shopping (unsaved).md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/Notes";
        put(folder + "/plan.md", kNote);
        put(folder + "/other.md", "# Other\n\nnothing alike\n");
        const QString leftover = folder + "/" + temporaryName(1);
        put(leftover, c.leftover, 0600);

        const LeftoverSaves::Result result =
            LeftoverSaves::tidy({folder}, QDateTime::currentMSecsSinceEpoch());
        EXPECT_FALSE(QFile::exists(leftover));
        if (!c.copy) {
            EXPECT_EQ(result.removed, QStringList{leftover});
            EXPECT_TRUE(result.kept.isEmpty());
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{"other.md", "plan.md"}));
            continue;
        }
        const QString copy = folder + "/" + c.copy;
        ASSERT_EQ(result.kept.size(), 1);
        EXPECT_EQ(result.kept.first().copy, copy);
        EXPECT_EQ(result.kept.first().bytes, c.leftover);
        EXPECT_EQ(bytesOf(copy), c.leftover);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "as readable as the note it was written for";
        EXPECT_EQ(bytesOf(folder + "/plan.md"), kNote);
    }
}

// Only the writer's own leftovers, in the registered folders and their
// visible subfolders, and only those older than this run.
TEST(LeftoverSaves, OnlyLeftoversOfOurOwnFromAnEarlierRunAreTouched) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Notes";
    const QByteArray words = "# Plan\n\nnew words\n";
    put(folder + "/plan.md", kNote);
    put(folder + "/sub/plan.md", kNote);
    const QString inSub = folder + "/sub/" + temporaryName(1);
    const QString hidden = folder + "/.hidden/" + temporaryName(2);
    const QString notOurs = folder + "/.a1b2c3d4-1234-4abc-9def-0123456789ab.tmp";
    const QString thisRun = folder + "/" + temporaryName(3);
    const QString outside = dir.path() + "/" + temporaryName(4);
    put(inSub, words);
    put(hidden, words);
    put(notOurs, words);
    put(thisRun, words, 0644, -5);
    put(outside, words);
    const QString twice = folder + "/" + temporaryName(5);
    const QString again = folder + "/" + temporaryName(6);
    put(twice, words);
    put(again, words);

    // A save of this run that has just swapped the note's older text out
    // under its temporary name, to be removed by that save.
    const QString swappedOut = folder + "/" + temporaryName(7);
    put(folder + "/swapped.md", words);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QThread::msleep(20);
    ASSERT_TRUE(QFile::rename(folder + "/swapped.md", swappedOut));

    const LeftoverSaves::Result result = LeftoverSaves::tidy({folder}, started);
    EXPECT_EQ(bytesOf(swappedOut), words) << "a save of this run";
    EXPECT_FALSE(QFile::exists(inSub));
    EXPECT_EQ(bytesOf(folder + "/sub/plan (unsaved).md"), words);
    for (const QString& untouched : {hidden, notOurs, thisRun, outside})
        EXPECT_EQ(bytesOf(untouched), words) << untouched.toStdString();
    // The same words twice: one copy.
    EXPECT_FALSE(QFile::exists(twice));
    EXPECT_FALSE(QFile::exists(again));
    EXPECT_EQ(bytesOf(folder + "/plan (unsaved).md"), words);
    EXPECT_FALSE(QFile::exists(folder + "/plan (unsaved 2).md"));
    EXPECT_EQ(result.kept.size(), 2);
    EXPECT_EQ(result.removed.size(), 1);
}

TEST(LeftoverSaves, ThisProcessStartedBeforeNowAndNotLongAgo) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 started = LeftoverSaves::processStartedAtMs();
    EXPECT_LE(started, now);
    // A test program starts well within a day of its test.
    EXPECT_GT(started, now - 24LL * 3600 * 1000);
}
