#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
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
    d.setData("blob", QByteArray("\x00\x01\xff", 3));
    d.setArray("list", QJsonArray{1, "two"});
    d.setDictionary("map", QJsonObject{{"a", 1}});

    EXPECT_EQ(d.boolValue("flag"), true);
    EXPECT_EQ(d.number("flag"), std::nullopt);
    EXPECT_EQ(d.integer("count"), 3);
    EXPECT_EQ(d.boolValue("count"), std::nullopt);
    EXPECT_EQ(d.string("name"), QString("Ada"));
    EXPECT_EQ(d.data("name"), std::nullopt);
    EXPECT_EQ(d.data("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.string("blob"), std::nullopt);
    EXPECT_EQ(d.array("list"), (QJsonArray{1, "two"}));
    EXPECT_EQ(d.dictionary("list"), std::nullopt);
    EXPECT_EQ(d.dictionary("map"), (QJsonObject{{"a", 1}}));
    EXPECT_EQ(d.string("missing"), std::nullopt);

    d.setNumber("count", 2.5);
    EXPECT_EQ(d.integer("count"), std::nullopt);
    EXPECT_EQ(d.number("count"), 2.5);
}

TEST(Defaults, PersistsAtomicallyWithPrivateMode) {
    {
        Defaults d(storePath());
        d.setString("token", "secret");
        d.remove("never-set");
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(storePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Defaults reread(storePath());
    EXPECT_EQ(reread.string("token"), QString("secret"));
    reread.remove("token");
    EXPECT_FALSE(Defaults(storePath()).contains("token"));
}

TEST(Defaults, UnreadableFileStartsEmptyAndChangesAreSignalled) {
    QFile f(storePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();

    Defaults d(storePath());
    EXPECT_FALSE(d.contains("x"));
    QSignalSpy spy(&d, &Defaults::changed);
    d.setBool("x", false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "x");
    EXPECT_EQ(d.boolValue("x"), false);
}

TEST(AppPaths, DataFolderIsPrivate) {
    const QString dir = AppPaths::dataDir();
    EXPECT_TRUE(dir.endsWith("/vantle"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without XDG_RUNTIME_DIR the runtime folder goes into the shared temporary
// folder, where another user may have put something under its name first.
TEST(AppPaths, RuntimeFolderInTheSharedTemporaryFolderIsOursOrNotUsed) {
    const QString tmp = QDir::homePath() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(tmp + "/elsewhere"));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString shared = tmp + "/vantle-" + QString::number(::getuid());

    const QString made = AppPaths::runtimeDir();
    EXPECT_EQ(made, shared);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_TRUE(QFile::link(tmp + "/elsewhere", shared));
    const QString planted = AppPaths::runtimeDir();
    EXPECT_NE(planted, shared);
    EXPECT_FALSE(planted.startsWith(tmp)) << planted.toStdString();
}
