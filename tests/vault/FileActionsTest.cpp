/*
 * Exercises the bulk tag action, path joining and the move to the Trash, using real files in the
 * test sandbox and a database in memory. Tag tests write a file, index it in the store, call
 * `addTag`, then compare the file's bytes, the links in the database and the returned result.
 * Indexing has to come before tagging, since a link needs its file's row. Trash tests run under
 * the sandbox's XDG_DATA_HOME and look at both the moved item and the info file that records where
 * it came from.
 */
#include "vault/FileActions.h"
#include "vault/DatabaseFileTagStore.h"

#include "db/Database.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vantle;

namespace {

// Holds the manager in a base class of its own, because bases are built in declaration order:
// listed first, it exists before the store that is constructed from it and is destroyed after it.
// As a plain member of the derived class it would be built too late.
struct InMemoryBoard {
    DatabaseManager manager{true};
};

// The bulk tag action's store on a board database in memory, with helpers
// to make tags and index files.
class BoardFileTagStore : private InMemoryBoard, public DatabaseFileTagStore {
public:
    BoardFileTagStore() : DatabaseFileTagStore(manager) {}

    // Creates the tag if needed, then reads its row back, so the returned Tag carries the stored
    // id, colour and creation time.
    Tag tag(const QString& name) {
        const QString id = manager.findOrCreateTagIds({name}).value(0);
        return manager.dbQueue().read([&](db::Connection& c) {
            const db::Row row = c.queryOne("SELECT * FROM tags WHERE id = ?", {id}).value();
            return Tag{row.text("id"), row.text("name"), row.text("color"), row.real("createdAt")};
        });
    }

    // The file's row goes in before its links, because a link refers to the row by foreign key.
    // Without `tags` the file is indexed with no links.
    void index(const FileEntry& e, const QList<Tag>& tags = {}) {
        manager.insertFileEntry(e);
        QStringList tagIds;
        for (const Tag& t : tags)
            tagIds << t.id;
        manager.replaceFileTags(e.id, tagIds);
    }

    QStringList tagNames(const QString& fileId) {
        QStringList names;
        for (const Tag& t : fetchTags(fileId))
            names << t.name;
        return names;
    }
};

class AddTagTest : public testing::Test {
protected:
    void SetUp() override {
        // The trailing slash lets `write` append the relative path directly. The subdirectory is
        // made here because opening a QFile for writing does not create missing directories.
        folder = test::sandboxRoot() + "/vault/";
        QDir().mkpath(folder + "sub");
    }

    // Leaves the entry out of the database, so that a test decides whether to index it. The bytes
    // reach the disk when `f` is destroyed on return.
    FileEntry write(const QString& id, const QString& relativePath, const QByteArray& bytes) {
        QFile f(folder + relativePath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        FileEntry e{id, folder, relativePath, relativePath, std::nullopt, 1, 1};
        return e;
    }

    // A file that cannot be opened reads as "<missing>", so a failed comparison tells it apart
    // from an empty file.
    QByteArray read(const FileEntry& e) {
        QFile f(absolutePath(e));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString folder;
    BoardFileTagStore store;
};

TEST_F(AddTagTest, TagsEachFileAndListsTheOnesThatFail) {
    const Tag urgent = store.tag("Urgent");
    const FileEntry a = write("A", "a.md", "# A\n");
    const FileEntry gone = write("G", "sub/gone.md", "x");
    const FileEntry b = write("B", "sub/b.md", "---\ntitle: B\n---\n\nBody\n");
    for (const FileEntry& e : {a, gone, b})
        store.index(e);
    // Removed after indexing, so the database still knows the file and the failure comes from the
    // disk.
    ASSERT_TRUE(QFile::remove(absolutePath(gone)));

    // The missing file stands in the middle on purpose: B comes after it and must still be tagged,
    // so one failure does not end the batch.
    const AddTagResult result = addTag(urgent, {a, gone, b}, store);
    EXPECT_EQ(result.taggedIds, (QStringList{"A", "B"}));
    EXPECT_EQ(result.failedPaths, (QStringList{"sub/gone.md"}));
    EXPECT_EQ(result.newTexts.size(), 2);
    // The tag Urgent is written in lower case. A had no block, so one is put before its text with
    // a blank line between; B's existing block gains the list above its title key.
    EXPECT_EQ(read(a), "---\ntags:\n  - urgent\n---\n\n# A\n");
    EXPECT_EQ(read(b), "---\ntags:\n  - urgent\ntitle: B\n---\n\nBody\n");
    EXPECT_EQ(result.newTexts.value("B"), QString::fromUtf8(read(b)));
    // The missing file got no link.
    EXPECT_TRUE(store.tagNames("G").isEmpty());
}

// The tag list in the file is rebuilt from the database links, not merged with what the file
// holds. For stale.md the link to Idea plus the new Urgent gives idea, urgent, and Stale
// disappears. In known.md Urgent was already linked, yet the file is rewritten because its block
// lacked that tag.
TEST_F(AddTagTest, FrontmatterBecomesTheDatabaseTagsInTheirOrder) {
    const Tag idea = store.tag("Idea");
    const Tag urgent = store.tag("Urgent");
    const FileEntry known = write("K", "known.md", "---\ntags: [Idea]\n---\nText");
    store.index(known, {idea, urgent});
    // A tag the database does not know (the file changed since its scan) goes.
    const FileEntry stale = write("S", "stale.md", "---\ntags: [Stale, Idea]\n---\nText");
    store.index(stale, {idea});

    const AddTagResult result = addTag(urgent, {known, stale}, store);
    EXPECT_EQ(result.taggedIds, (QStringList{"K", "S"}));
    EXPECT_EQ(read(known), "---\ntags:\n  - idea\n  - urgent\n---\n\nText");
    EXPECT_EQ(read(stale), "---\ntags:\n  - idea\n  - urgent\n---\n\nText");
    EXPECT_EQ(store.tagNames("K"), (QStringList{"Idea", "Urgent"})); // the existing link kept its place
}

// A note with a byte-order mark and CR LF ends gets its tag in its own
// block, and keeps the mark and its line ends.
TEST_F(AddTagTest, AMarkAndCrLfEndsStay) {
    const Tag idea = store.tag("Idea");
    const Tag urgent = store.tag("Urgent");
    const FileEntry note = write("M", "m.md", "\xEF\xBB\xBF---\r\ntags: [Idea]\r\n---\r\n# M\r\nText\r\n");
    store.index(note, {idea});
    const AddTagResult result = addTag(urgent, {note}, store);
    EXPECT_EQ(result.taggedIds, (QStringList{"M"}));
    // The added lines, including the blank one after the block, end in CR LF like the rest of the
    // note, and the three mark bytes still come first.
    EXPECT_EQ(read(note), "\xEF\xBB\xBF---\r\ntags:\r\n  - idea\r\n  - urgent\r\n---\r\n\r\n# M\r\nText\r\n");
}

TEST_F(AddTagTest, FileAlreadyRightIsNotWrittenButCounts) {
    const Tag idea = store.tag("Idea");
    const FileEntry e = write("E", "e.md", "---\ntags:\n  - idea\n---\n\nText");
    store.index(e, {idea});
    // The text would be the same after a rewrite, so contents cannot show whether one took place.
    // The inode number can.
    struct stat before {};
    ASSERT_EQ(::stat(absolutePath(e).toLocal8Bit().constData(), &before), 0);

    const AddTagResult result = addTag(idea, {e}, store);
    // An unchanged file is reported like a written one, with its id and its text, so a caller need
    // not tell the two apart.
    EXPECT_EQ(result.taggedIds, (QStringList{"E"}));
    EXPECT_EQ(result.newTexts.value("E"), "---\ntags:\n  - idea\n---\n\nText");
    struct stat after {};
    ASSERT_EQ(::stat(absolutePath(e).toLocal8Bit().constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // an atomic write would have made a new file
}

// Link and file part ways here: the link is stored and stays, while the file is reported as failed
// and keeps its bytes. A missing file, by contrast, gets no link.
TEST_F(AddTagTest, FileThatIsNotUtf8KeepsItsTextAndItsNewLink) {
    const Tag idea = store.tag("Idea");
    // A bad byte inside the text, and sequences cut off at the very end,
    // which a decoder waiting for more input would silently drop.
    const QList<QByteArray> texts{"caf\xe9\n", "caf\xe9", "# Caf\xc3", "# \xe2\x80"};
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const QString id = QStringLiteral("L%1").arg(i);
        const FileEntry e = write(id, id + ".md", texts[i]);
        store.index(e);
        const AddTagResult result = addTag(idea, {e}, store);
        EXPECT_TRUE(result.taggedIds.isEmpty());
        EXPECT_EQ(result.failedPaths, (QStringList{id + ".md"}));
        EXPECT_EQ(read(e), texts[i]);
        EXPECT_EQ(store.tagNames(id), (QStringList{"Idea"}));
    }
}

TEST_F(AddTagTest, DatabaseFailureLeavesTheFileAlone) {
    const Tag idea = store.tag("Idea");
    const FileEntry unindexed = write("U", "u.md", "text"); // no file_index row: the link breaks the foreign key
    const FileEntry fine = write("F", "f.md", "text");
    store.index(fine);
    // The file that cannot be linked comes first, which shows that a database error counts against
    // that file alone and the next one is still tagged.
    const AddTagResult result = addTag(idea, {unindexed, fine}, store);
    EXPECT_EQ(result.failedPaths, (QStringList{"u.md"}));
    EXPECT_EQ(result.taggedIds, (QStringList{"F"}));
    EXPECT_EQ(read(unindexed), "text");
}

TEST_F(AddTagTest, KeepsTheFilePermissions) {
    const Tag idea = store.tag("Idea");
    const FileEntry e = write("P", "p.md", "text");
    store.index(e);
    // Owner-only access is narrower than the usual default, so a replacement file created with
    // default permissions would be noticed below.
    ASSERT_TRUE(QFile::setPermissions(absolutePath(e), QFile::ReadOwner | QFile::WriteOwner));
    addTag(idea, {e}, store);
    // The mask keeps Qt's owner, group and other bits and leaves out the user bits (0x0700), which
    // describe the current user's access and would otherwise spoil the comparison.
    EXPECT_EQ(QFileInfo(absolutePath(e)).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(read(e), "---\ntags:\n  - idea\n---\n\ntext");
}

// A slash is put in just where the folder path lacks one, so "/a/Notes" and "/a/Notes/" both join
// without a missing or doubled separator.
TEST(AbsolutePath, AppendsTheRelativePath) {
    EXPECT_EQ(absolutePath(FileEntry{"x", "/a/Notes", "sub/f.md", "", std::nullopt, 0, 0}), "/a/Notes/sub/f.md");
    EXPECT_EQ(absolutePath(FileEntry{"x", "/a/Notes/", "f.md", "", std::nullopt, 0, 0}), "/a/Notes/f.md");
}

class TrashTest : public testing::Test {
protected:
    void SetUp() override {
        dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        // Keeps the tests away from the user's real Trash: a fatal failure in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(dataHome.startsWith(test::sandboxRoot()));
        folder = test::sandboxRoot() + "/home/notes";
        QDir().mkpath(folder);
    }

    // The name may contain a subdirectory, as in "Old/inner/x.md", but that directory must exist
    // already. Returns the full path, ready for `moveToTrash`.
    QString makeFile(const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QString dataHome;
    QString folder;
};

TEST_F(TrashTest, MovesTheFileAndWritesItsTrashInfo) {
    const QString path = makeFile("Plan #1.md", "# Plan\n");
    const QString inTrash = moveToTrash(path);

    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(inTrash, dataHome + "/Trash/files/Plan #1.md");
    QFile trashed(inTrash);
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "# Plan\n");

    QFile info(dataHome + "/Trash/info/Plan #1.md.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    // Slashes are exempt from the encoding, so the path keeps its shape while the space becomes
    // %20 and the hash sign %23. The item's name in the Trash stays unencoded.
    const QString encodedPath = QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
    EXPECT_TRUE(encodedPath.endsWith("/home/notes/Plan%20%231.md"));
    // The time of deletion cannot be known beforehand, so just its form is matched. The path is
    // escaped because characters such as the dot have a meaning in a pattern, and the anchors rule
    // out further lines.
    EXPECT_TRUE(QRegularExpression("^\\[Trash Info\\]\nPath=" + QRegularExpression::escape(encodedPath) +
                                   "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

TEST_F(TrashTest, TakenNamesMoveOnAndNothingIsReplaced) {
    QDir().mkpath(dataHome + "/Trash/files");
    QFile occupant(dataHome + "/Trash/files/a.md"); // left there without an info file
    ASSERT_TRUE(occupant.open(QIODevice::WriteOnly));
    occupant.write("old");
    occupant.close();

    const QString first = moveToTrash(makeFile("a.md", "1"));
    // The first move freed the path, so the same name can be written again. With a.md and "a 2.md"
    // both taken, the next free name is "a 3.md"; the number goes before the extension.
    const QString second = moveToTrash(makeFile("a.md", "2"));
    EXPECT_EQ(first, dataHome + "/Trash/files/a 2.md");
    EXPECT_EQ(second, dataHome + "/Trash/files/a 3.md");
    QFile old(dataHome + "/Trash/files/a.md"), one(first), two(second);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly) && one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    EXPECT_EQ(one.readAll(), "1");
    EXPECT_EQ(two.readAll(), "2");
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/info/a 3.md.trashinfo"));
}

// An info file without its item (another program's move under way, or one
// left behind) still holds the name: it is neither used nor overwritten.
TEST_F(TrashTest, AnInfoFileAloneReservesItsName) {
    QDir().mkpath(dataHome + "/Trash/info");
    const QString reserved = dataHome + "/Trash/info/a.md.trashinfo";
    QFile info(reserved);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[Trash Info]\nPath=/elsewhere/a.md\nDeletionDate=2020-01-01T00:00:00\n");
    info.close();

    const QString inTrash = moveToTrash(makeFile("a.md", "mine"));
    EXPECT_EQ(inTrash, dataHome + "/Trash/files/a 2.md");
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Trash/files/a.md"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_EQ(info.readAll(), "[Trash Info]\nPath=/elsewhere/a.md\nDeletionDate=2020-01-01T00:00:00\n");
    QFile own(dataHome + "/Trash/info/a 2.md.trashinfo");
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // The info file is named after the new name in the Trash, but its Path line still holds the
    // original one, which a restore needs.
    EXPECT_TRUE(own.readAll().contains("/a.md\nDeletionDate="));
}

TEST_F(TrashTest, MovesAFolderWithItsContents) {
    QDir().mkpath(folder + "/Old/inner");
    makeFile("Old/inner/x.md", "x");
    // The folder is moved as one item, so its info file carries the folder's own name and the
    // contents travel along unchanged.
    const QString inTrash = moveToTrash(folder + "/Old");
    EXPECT_EQ(inTrash, dataHome + "/Trash/files/Old");
    EXPECT_FALSE(QFileInfo::exists(folder + "/Old"));
    EXPECT_TRUE(QFileInfo::exists(inTrash + "/inner/x.md"));
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/info/Old.trashinfo"));
}

TEST_F(TrashTest, UnusableTrashIsReportedAndTheFileStays) {
    const QString path = makeFile("Keep.md", "keep me");
    // A plain file where the Trash folder belongs.
    QFile blocker(dataHome + "/Trash");
    // Opening for writing creates the empty file, and no directory can then be made beneath that
    // path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_THROW(moveToTrash(path), TrashError);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // Nothing went anywhere else either (such as a "files" folder here).
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/files/Keep.md"));
}

TEST_F(TrashTest, NameTooLongForItsInfoFileIsReportedAndTheFileStays) {
    // The name has 253 characters, under the 255 bytes that common Linux file systems allow.
    // Adding the ten of ".trashinfo" makes 263, which is too long.
    const QString name = QString(250, u'n') + ".md"; // fits, but not with ".trashinfo" added
    const QString path = makeFile(name, "long");
    try {
        moveToTrash(path);
        FAIL() << "no error";
    } catch (const TrashError& error) {
        EXPECT_TRUE(error.description().contains("couldn't be moved to the Trash")) << error.description().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    // A failed move must leave neither half behind: no item without its info file, and no info
    // file that goes on reserving the name.
    EXPECT_TRUE(QDir(dataHome + "/Trash/files").isEmpty());
    EXPECT_TRUE(QDir(dataHome + "/Trash/info").isEmpty());
}

TEST_F(TrashTest, MissingItemIsReported) {
    try {
        // The description has to name the item, so the error is caught and read instead of being
        // checked by type alone.
        moveToTrash(folder + "/nothing.md");
        FAIL() << "no error";
    } catch (const TrashError& error) {
        EXPECT_TRUE(error.description().contains("nothing.md")) << error.description().toStdString();
    }
}

} // namespace
