/*
 * Checks the settings store kept as a JSON file, and the private folders the program uses. The
 * store tests write through one Defaults object and then read the same path through a new one,
 * since the first would answer from its own state and prove nothing about the file. Saves happen
 * at once or in the background, so a test that looks at the file after a background save first
 * calls waitForSaves() or lets the object end. The folder tests look at type and permission bits
 * on disk, not just at the returned path.
 */
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantle;

namespace {
QString storePath() { return AppPaths::configDir() + "/defaults.json"; }
} // namespace

TEST(Defaults, KeepsKindsApartAndReadsWrongKindAsAbsent) {
    Defaults d(storePath());
    d.setBool("flag", true);
    d.setNumber("count", 3);
    d.setString("name", "Ada");
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    d.setData("blob", QByteArray("\x00\x01\xff", 3));
    d.setArray("list", QJsonArray{1, "two"});
    d.setDictionary("map", QJsonObject{{"a", 1}});

    EXPECT_EQ(d.boolValue("flag"), true);
    EXPECT_EQ(d.number("flag"), std::nullopt);
    EXPECT_EQ(d.integer("count"), 3);
    EXPECT_EQ(d.boolValue("count"), std::nullopt);
    EXPECT_EQ(d.string("name"), QString("Ada"));
    // Text and bytes stay apart in both directions: a string is not read as data, nor a blob as a
    // string.
    EXPECT_EQ(d.data("name"), std::nullopt);
    EXPECT_EQ(d.data("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.string("blob"), std::nullopt);
    EXPECT_EQ(d.array("list"), (QJsonArray{1, "two"}));
    EXPECT_EQ(d.dictionary("list"), std::nullopt);
    EXPECT_EQ(d.dictionary("map"), (QJsonObject{{"a", 1}}));
    EXPECT_EQ(d.string("missing"), std::nullopt);

    d.setNumber("count", 2.5);
    // A number with a fraction is absent as an integer, neither cut to 2 nor rounded to 3, while
    // number() still gives it.
    EXPECT_EQ(d.integer("count"), std::nullopt);
    EXPECT_EQ(d.number("count"), 2.5);
}

TEST(Defaults, PersistsAtomicallyWithPrivateMode) {
    {
        // The block ends this object before the file is examined. Removing a key that was never
        // set must do no harm to the token.
        Defaults d(storePath());
        d.setString("token", "secret");
        d.remove("never-set");
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(storePath()).constData(), &st), 0);
    // The mask drops the file type bits that stat() puts in the same field; what remains must be
    // read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Defaults reread(storePath());
    EXPECT_EQ(reread.string("token"), QString("secret"));
    reread.remove("token");
    // The temporary object reads the file while reread is still alive, so the removal must be on
    // disk by the time remove() returns.
    EXPECT_FALSE(Defaults(storePath()).contains("token"));
}

TEST(Defaults, UnreadableFileStartsEmptyAndChangesAreSignalled) {
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    // Closing flushes the broken text, so the store opened next really meets it.
    f.close();

    Defaults d(storePath());
    EXPECT_FALSE(d.contains("x"));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setBool("x", false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "x");
    // A stored false is a value, not an absence: the optional holds false instead of being empty.
    EXPECT_EQ(d.boolValue("x"), false);
}

// Flips saved in the background mixed with values saved at once: each
// reads back at once, and the file ends with the newest of both.
TEST(Defaults, BackgroundSavesReadBackAtOnceAndLeaveTheNewestInTheFile) {
    Defaults d(storePath());
    QSignalSpy spy(&d, &Defaults::changed);
    for (int i = 0; i < 40; ++i) {
        const bool on = i % 2 == 0;
        d.setBool("flag", on, Defaults::Save::inBackground);
        // The new value must be readable while its save may still be pending, so reads can't
        // depend on the file.
        ASSERT_EQ(d.boolValue("flag"), on);
        d.setString("name", QString::number(i));
    }
    // Two sets in each of 40 rounds, every one changing its value, give 80 signals. No event loop
    // runs here, so they arrive during the calls.
    EXPECT_EQ(spy.count(), 80);
    EXPECT_EQ(spy.at(0).at(0).toString(), "flag");

    // Without this wait the second object could read a file that lacks the last flip. The last
    // round is i = 39, which is odd, so the flag ends false and the name is 39.
    d.waitForSaves();
    Defaults reread(storePath());
    EXPECT_EQ(reread.boolValue("flag"), false);
    EXPECT_EQ(reread.string("name"), QString("39"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(storePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A second save right behind a background one, at gaps of 0 to 300 µs, so
// that it lands before, during and after the worker's write: the file is
// never left with the older entries.
TEST(Defaults, SaveRacingABackgroundOneNeverLeavesTheOlderFile) {
    struct Case {
        const char* name;
        Defaults::Save second;
    };
    const Case cases[] = {{"a background save while the worker writes", Defaults::Save::inBackground},
                          {"a save at once while the worker writes", Defaults::Save::now}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults d(storePath());
        for (int round = 0; round < 300; ++round) {
            const bool on = round % 2 == 0;
            d.setBool("flag", on, Defaults::Save::inBackground);
            // 37 and 300 share no factor, so the 300 rounds use each gap from 0 to 299 once, in
            // mixed order: 0, 37, 74, and in round 9 it is 333 % 300 = 33.
            QThread::usleep((round * 37) % 300);
            if (c.second == Defaults::Save::inBackground)
                d.setBool("flag", !on, Defaults::Save::inBackground);
            else
                d.setString("name", QString::number(round));
            d.waitForSaves();
            // Read from disk by a new object; d itself would show the newest value even if the
            // file were behind.
            const Defaults file(storePath());
            if (c.second == Defaults::Save::inBackground) {
                ASSERT_EQ(file.boolValue("flag"), !on) << "round " << round;
            } else {
                ASSERT_EQ(file.string("name"), QString::number(round)) << "round " << round;
                // The save at once must also carry the flag whose background save may not have run
                // yet. A late write of the older entries would lose the name, and a direct save of
                // the name alone would lose the flag.
                ASSERT_EQ(file.boolValue("flag"), on) << "round " << round;
            }
        }
    }
}

// What waits for a pending background save: the object's end, and a
// reload, which would otherwise read the value back out of the older file.
TEST(Defaults, PendingBackgroundSaveIsWaitedForByTheEndAndByReload) {
    {
        Defaults d(storePath());
        d.setBool("cloud", false, Defaults::Save::inBackground);
    }
    EXPECT_EQ(Defaults(storePath()).boolValue("cloud"), false);

    Defaults d(storePath());
    d.setBool("cloud", true, Defaults::Save::inBackground);
    // The file holds false from the block above, so a reload that didn't wait for the pending save
    // would bring false back.
    d.reload();
    EXPECT_EQ(d.boolValue("cloud"), true);
}

TEST(AppPaths, DataFolderIsPrivate) {
    const QString dir = AppPaths::dataDir();
    EXPECT_TRUE(dir.endsWith("/vantle"));
    struct stat st {};
    // The stat must succeed, so the folder has to exist and not merely be named.
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without XDG_RUNTIME_DIR the runtime folder goes into the shared temporary
// folder, where another user may have put something under its name first.
TEST(AppPaths, RuntimeFolderInTheSharedTemporaryFolderIsOursOrNotUsed) {
    const QString tmp = QDir::homePath() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(tmp + "/elsewhere"));
    // With the variable gone and TMPDIR set, the test's own folder plays the shared temporary
    // folder. The expected name ends in the user id, so user 1000 gets vantle-1000.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString shared = tmp + "/vantle-" + QString::number(::getuid());

    const QString made = AppPaths::runtimeDir();
    EXPECT_EQ(made, shared);
    struct stat st {};
    // lstat() doesn't follow links, so the directory check below can't be met by a link to a
    // directory.
    ASSERT_EQ(::lstat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(QDir(shared).removeRecursively());
    // The link leads to an existing folder of the same user, so only its being a link can be the
    // reason to turn it down. The real folder has to go first because the link needs the name
    // free.
    ASSERT_TRUE(QFile::link(tmp + "/elsewhere", shared));
    const QString planted = AppPaths::runtimeDir();
    EXPECT_NE(planted, shared);
    // The fallback must lie outside the temporary folder altogether, which rules out the link's
    // target as well.
    EXPECT_FALSE(planted.startsWith(tmp)) << planted.toStdString();
}
