/*
 * Checks that files are written whole under their final names: as a new file, under the first free
 * name of a numbered range, or in place of an old one. A taken name makes createNew() return
 * false, while other errors come as a Failure that holds the step, the system error and the path.
 * The tests also list the folder after writing, so a temporary file left behind fails them.
 */
#include "platform/SafeFileWriter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace vantle;

namespace {
// Gives each test a folder in the sandbox. SetUp() creates it but doesn't empty it, so the exact
// listings need a sandbox without leftovers.
class SafeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::sandboxRoot() + "/files";
        ASSERT_TRUE(QDir().mkpath(dir));
    }

    QByteArray read(const QString& name) const {
        QFile file(dir + "/" + name);
        // A marker instead of empty bytes keeps a missing file apart from an empty one in a failed
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // An existing file is cut to nothing first. A failed open is recorded as fatal but ends only
    // this helper, not the calling test.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Every entry of the folder, hidden ones too: a stray temporary file shows.
    QStringList entries() const {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }

    QString dir;
};
} // namespace

TEST_F(SafeFileWriterTest, CreatingNeverReplacesAFileALinkOrAFolder) {
    EXPECT_TRUE(SafeFileWriter::createNew(dir + "/a.md", "first"));
    EXPECT_EQ(read("a.md"), "first");

    write("outside.md", "keep");
    ASSERT_TRUE(QFile::link(dir + "/outside.md", dir + "/link.md"));
    ASSERT_TRUE(QDir(dir).mkdir("folder.md"));
    for (const char* taken : {"a.md", "link.md", "folder.md"}) {
        SCOPED_TRACE(taken);
        // The link's name counts as taken by itself. Following it would overwrite outside.md,
        // whose content is checked below.
        EXPECT_FALSE(SafeFileWriter::createNew(dir + "/" + taken, "second"));
    }
    EXPECT_EQ(read("a.md"), "first");
    EXPECT_EQ(read("outside.md"), "keep");
    EXPECT_EQ(entries(), (QStringList{"a.md", "folder.md", "link.md", "outside.md"}));
}

TEST_F(SafeFileWriterTest, ATakenNameMovesOnToTheNextFreeOne) {
    write("n-1", "one");
    write("n-3", "three");
    const auto pathFor = [&](qint64 n) { return dir + "/n-" + QString::number(n); };
    {
        SafeFileWriter file(dir, "new");
        // Name 1 is taken, so 2 is used and returned. The next call starts at 3, finds it taken
        // and returns 4.
        EXPECT_EQ(file.publishUnderFreeName(1, 5, pathFor), 2);
    }
    {
        SafeFileWriter file(dir, "newer");
        EXPECT_EQ(file.publishUnderFreeName(3, 5, pathFor), 4);
    }
    EXPECT_EQ(read("n-1"), "one");
    EXPECT_EQ(read("n-2"), "new");
    EXPECT_EQ(read("n-3"), "three");
    EXPECT_EQ(read("n-4"), "newer");

    try {
        SafeFileWriter file(dir, "lost");
        // The upper bound is part of the range: all of 1 to 4 are taken, and the failure names 4,
        // the last one tried.
        file.publishUnderFreeName(1, 4, pathFor);
        FAIL() << "every name was taken";
    } catch (const SafeFileWriter::Failure& failure) {
        EXPECT_EQ(failure.step(), SafeFileWriter::Failure::Step::publish);
        EXPECT_EQ(failure.systemError(), EEXIST);
        EXPECT_EQ(failure.path(), pathFor(4));
    }
    // The temporary file of the write that took no name is gone.
    EXPECT_EQ(entries(), (QStringList{"n-1", "n-2", "n-3", "n-4"}));
}

TEST_F(SafeFileWriterTest, ReplacingTakesTheNameAtOnceAndFailuresNameThePath) {
    write("own.md", "old content");
    SafeFileWriter::replace(dir + "/own.md", "new");
    EXPECT_EQ(read("own.md"), "new");
    EXPECT_EQ(entries(), QStringList{"own.md"});

    const QString missing = dir + "/no-such-folder/x.md";
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        try {
            // One arm returns nothing, so the other's result is cast to void; the conditional
            // operator needs both alike.
            replacing ? SafeFileWriter::replace(missing, "x") : void(SafeFileWriter::createNew(missing, "x"));
            FAIL() << "the folder does not exist";
        } catch (const SafeFileWriter::Failure& failure) {
            // The missing folder shows when the file is first created, before any publishing, and
            // for both calls alike.
            EXPECT_EQ(failure.step(), SafeFileWriter::Failure::Step::create);
            EXPECT_EQ(failure.systemError(), ENOENT);
            EXPECT_EQ(failure.description(), "Couldn't write " + missing + ": " + failure.reason());
        }
    }
}

TEST_F(SafeFileWriterTest, AGivenModeHoldsFromTheStartWhateverTheUmask) {
    write("secret", "old");
    ::chmod(QFile::encodeName(dir + "/secret").constData(), 0644);
    // With an empty mask nothing narrows the mode by chance, so 0600 must come from the argument.
    // The mask belongs to the whole process and is therefore put back. The old file's 0644 must
    // not carry over either.
    const mode_t previous = ::umask(0);
    SafeFileWriter::replace(dir + "/secret", "new", 0600);
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir + "/secret").constData(), &info), 0);
    // The wider mask also takes in the set-id and sticky bits, which must be clear.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read("secret"), "new");
    EXPECT_EQ(entries(), QStringList{"secret"});
}
