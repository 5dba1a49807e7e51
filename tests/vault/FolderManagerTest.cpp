/*
 * Exercises FolderManager, which keeps a list of registered folders and saves it as a JSON array
 * under registeredFolders in Defaults. The tests change the list through one manager, then check
 * both folders() and the stored array, or let a second manager load the same Defaults to see what
 * survives. Folders are matched by a comparison form that ignores case, redundant separators and
 * links, while the saved path keeps the spelling it was given. Signal spies on Defaults::changed
 * and foldersChanged tell a real change from a call that had no effect.
 */
#include "vault/FolderManager.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

class FolderManagerTest : public testing::Test {
protected:
    // Real directories and a link are needed because some spellings, such as Notes/sub/.. and
    // link-to-notes, are resolved through the file system.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/folders";
        QDir().mkpath(root + "/Notes/sub");
        QDir().mkpath(root + "/Other");
        ASSERT_TRUE(QFile::link(root + "/Notes", root + "/link-to-notes"));
    }

    // Reads the raw saved array, bypassing the manager. An absent value parses to a null document,
    // which gives an empty array.
    QJsonArray stored() const {
        return QJsonDocument::fromJson(defaults.data("registeredFolders").value_or(QByteArray())).array();
    }

    QTemporaryDir dir{test::sandboxRoot() + "/folders-XXXXXX"};
    // Must be declared after dir: members are initialised in declaration order and this path is
    // built from dir.
    Defaults defaults{dir.path() + "/defaults.json"};
    QString root;
};

TEST_F(FolderManagerTest, SameFolderWrittenDifferentlyIsNotRegisteredTwice) {
    FolderManager manager(defaults);
    manager.registerFolder(root + "/Notes");
    ASSERT_EQ(manager.folders().size(), 1);
    const QByteArray before = defaults.data("registeredFolders").value();

    // Created after the first registration, so that write is not counted and the expected number
    // below is zero.
    QSignalSpy writes(&defaults, &Defaults::changed);
    for (const QString& same : {root + "/notes/", root + "/Notes/.", root + "//Notes//", root + "/link-to-notes",
                                root + "/Notes/sub/..", root + "/NOTES"}) {
        manager.registerFolder(same);
        EXPECT_EQ(manager.folders().size(), 1) << same.toStdString();
    }
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(defaults.data("registeredFolders").value(), before);
}

// The path keeps its trailing slash, but the name is the last component without it:
// root/Missing/Docs/ gives Docs.
TEST_F(FolderManagerTest, NewFolderKeepsItsPathAsGivenAndItsName) {
    FolderManager manager(defaults);
    manager.registerFolder(root + "/Notes");
    manager.registerFolder(root + "/Other/");
    manager.registerFolder(root + "/Missing/Docs/"); // need not exist
    ASSERT_EQ(manager.folders().size(), 3);
    EXPECT_EQ(manager.folders()[1].path, root + "/Other/");
    EXPECT_EQ(manager.folders()[1].name, "Other");
    EXPECT_EQ(manager.folders()[2].name, "Docs");
    EXPECT_GT(manager.folders()[2].addedAt, 0);

    const QJsonArray array = stored();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[1].toObject().value("path").toString(), root + "/Other/");
    EXPECT_EQ(array[1].toObject().value("name").toString(), "Other");
    EXPECT_TRUE(array[1].toObject().value("addedAt").isDouble());

    // Equality with the first manager also covers addedAt, so the time has to survive the trip
    // through JSON as a double.
    FolderManager reloaded(defaults);
    reloaded.loadFolders();
    EXPECT_EQ(reloaded.folders(), manager.folders());
}

TEST_F(FolderManagerTest, UnregisterMatchesByComparisonFormAndAlwaysSaves) {
    FolderManager manager(defaults);
    manager.registerFolder(root + "/Notes");
    manager.registerFolder(root + "/Other");
    // Lower-cases the whole prefix, temporary directory included, so the match must ignore case in
    // every component and not just the last.
    manager.unregisterFolder(root.toLower() + "/NOTES/");
    ASSERT_EQ(manager.folders().size(), 1);
    EXPECT_EQ(manager.folders()[0].path, root + "/Other");

    QSignalSpy writes(&defaults, &Defaults::changed);
    // Nothing matches and the list stays at one entry, yet exactly one write is expected:
    // unregistering saves even when it removes nothing.
    manager.unregisterFolder(root + "/nothing-like-it");
    EXPECT_EQ(manager.folders().size(), 1);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(FolderManagerTest, UnregisterThroughALink) {
    FolderManager manager(defaults);
    manager.registerFolder(root + "/Notes/");
    manager.unregisterFolder(root + "/link-to-notes");
    EXPECT_TRUE(manager.folders().isEmpty());
}

// Of five entries two load. A missing addedAt, a numeric path and a non-object each drop only
// their own entry, while the unknown key extra is ignored.
TEST_F(FolderManagerTest, OneBadEntryIsSkippedNotTheWholeList) {
    const QJsonArray array{
        QJsonObject{{"path", "/a/One"}, {"name", "One"}, {"addedAt", 1.5}},
        QJsonObject{{"path", "/a/NoDate"}, {"name", "NoDate"}},
        QJsonObject{{"path", 7}, {"name", "BadPath"}, {"addedAt", 1}},
        QJsonValue("not an object"),
        QJsonObject{{"path", "/a/Two"}, {"name", "Two"}, {"addedAt", 2}, {"extra", true}},
    };
    defaults.setData("registeredFolders", QJsonDocument(array).toJson());
    FolderManager manager(defaults);
    manager.loadFolders();
    ASSERT_EQ(manager.folders().size(), 2);
    EXPECT_EQ(manager.folders()[0], (RegisteredFolder{"/a/One", "One", 1.5}));
    EXPECT_EQ(manager.folders()[1], (RegisteredFolder{"/a/Two", "Two", 2}));
}

// Covers text that does not parse and valid JSON that is an object instead of an array. Loading
// must not write back, or the stored bytes would be lost.
TEST_F(FolderManagerTest, UnreadableStoredValueLeavesTheListAndTheValue) {
    for (const QByteArray& junk : {QByteArray("{not json"), QByteArray("{\"path\":\"/a\"}")}) {
        defaults.setData("registeredFolders", junk);
        FolderManager manager(defaults);
        manager.loadFolders();
        EXPECT_TRUE(manager.folders().isEmpty());
        EXPECT_EQ(defaults.data("registeredFolders").value(), junk);
    }
    // A value of another kind reads as absent.
    defaults.setString("registeredFolders", "[]");
    FolderManager manager(defaults);
    manager.loadFolders();
    EXPECT_TRUE(manager.folders().isEmpty());
}

TEST_F(FolderManagerTest, DefaultFolderIsMadeAlwaysAndRegisteredOnlyWhenNoneIs) {
    const QString path = FolderManager::defaultFolderPath();
    EXPECT_EQ(path, AppPaths::documentsDir() + "/vantle");
    // The folder must be absent at the start, otherwise the isDir check below would not show that
    // ensureDefaultFolder made it.
    ASSERT_FALSE(QFileInfo::exists(path));

    FolderManager first(defaults);
    first.loadFolders();
    first.ensureDefaultFolder();
    EXPECT_TRUE(QFileInfo(path).isDir());
    ASSERT_EQ(first.folders().size(), 1);
    EXPECT_EQ(first.folders()[0].path, path);
    EXPECT_EQ(first.folders()[0].name, "vantle");

    // Other is registered before the default is dropped, so the saved list is not empty when the
    // second manager loads it. With the directory deleted too, the second ensureDefaultFolder must
    // recreate it without adding it to the list.
    first.registerFolder(root + "/Other");
    first.unregisterFolder(path);
    ASSERT_TRUE(QDir(path).removeRecursively());

    FolderManager later(defaults);
    later.loadFolders();
    later.ensureDefaultFolder();
    EXPECT_TRUE(QFileInfo(path).isDir());
    ASSERT_EQ(later.folders().size(), 1);
    EXPECT_EQ(later.folders()[0].path, root + "/Other");
}

TEST_F(FolderManagerTest, RegisteringAnnouncesTheChange) {
    FolderManager manager(defaults);
    QSignalSpy changes(&manager, &FolderManager::foldersChanged);
    manager.registerFolder(root + "/Notes");
    // Differs from the first call only in case, so it counts as a duplicate and emits no second
    // signal.
    manager.registerFolder(root + "/notes");
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
