// The files screen's file and folder operations on real folders, a real
// index and the real folder indexer: what lands on disk, in the index and in
// the toasts.
#include "store/StoreServices.h"
#include "support/TestUtil.h"
#include "FilesTestSupport.h"

#include "db/Connection.h"
#include "db/Database.h"
#include "store/FileWatcherIndexing.h"
#include "ui/files/FileOperations.h"
#include "ui/files/FileSystemOps.h"
#include "ui/files/FilesScreenState.h"
#include "vault/FileOutlineModel.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QUrl>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// Runs FileOperations on temporary folders with a real store and index, and checks the disk, the
// index rows, the toasts and the calls made to the editor. The Ops fixture registers two folders,
// Notes and Second, and gathers toasts and editor calls in lists. A test writes its files, calls
// index() so that they have rows, runs an operation and calls settle() before it reads what
// background work leaves behind. OpsWaiting holds index changes back by a hook, Import brings in
// files from outside, and the last tests move files between two file systems.
void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An ASSERT leaves only the function it stands in: the test is marked as failed, but its
    // caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The tests share this state: the two folders, the store over them, the operations under test and
// the two logs. `toasts` and `events` only grow, so a test with several steps clears them in
// between or compares the whole list.
class Ops : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + QStringLiteral("/Notes");
        second = dir.path() + QStringLiteral("/Second");
        QDir().mkpath(vault);
        QDir().mkpath(second);
        const BoardStoreServices services = test::servicesWithWatcher();
        store = std::make_unique<BoardStore>(true, services);
        // Goes over a copy, since unregistering changes the list being read. It is done before and
        // again after the board is loaded, so the tests start from the two folders registered
        // below, whatever the store brought along.
        for (const RegisteredFolder& folder : QList<RegisteredFolder>(store->folderManager().folders()))
            store->folderManager().unregisterFolder(folder.path);
        QCoro::waitFor(store->loadBoard());
        for (const RegisteredFolder& folder : QList<RegisteredFolder>(store->folderManager().folders()))
            store->folderManager().unregisterFolder(folder.path);
        // The order counts: tests take Second as folders().last().
        store->folderManager().registerFolder(vault);
        store->folderManager().registerFolder(second);
        // The store holds one toast at a time, so each message is written down as it comes;
        // otherwise a later one would hide an earlier one. A change that leaves no toast is passed
        // over.
        QObject::connect(store.get(), &BoardStore::toastChanged, [this] {
            if (store->toast())
                toasts.append(store->toast()->message);
        });
        state = std::make_unique<FilesScreenState>(*store, scene);
        ops = std::make_unique<FileOperations>(*state);
        // The hooks stand in for the editor and only log, so `events` shows which calls were made
        // and in what order. afterIndexWrites stays unset here; OpsWaiting sets it to hold the
        // work back.
        FileOperations::EditorHooks hooks;
        hooks.flush = [this] { events.append(QStringLiteral("flush")); };
        hooks.drop = [this](const QString& id) { events.append(QStringLiteral("drop ") + id); };
        hooks.reload = [this](const QString& id) { events.append(QStringLiteral("reload ") + id); };
        ops->setEditorHooks(hooks);
        ops->install();
    }

    // Writes the files and indexes both folders.
    void index() {
        store->fileWatcher()->indexFolderSync(vault);
        store->fileWatcher()->indexFolderSync(second);
    }

    // A missing row fails the test but still gives back an entry, an empty one, so the caller goes
    // on and its later checks may fail as well.
    FileEntry row(const QString& folder, const QString& relativePath) {
        const std::optional<FileEntry> entry = store->db().fetchFile(folder, relativePath);
        EXPECT_TRUE(entry.has_value()) << relativePath.toStdString();
        return entry.value_or(FileEntry{});
    }

    QStringList relativePaths(const QString& folder) {
        QStringList paths;
        for (const FileEntry& entry : store->db().fetchFiles(folder))
            paths.append(entry.relativePath);
        // Sorted by character code: capitals come before small letters and a space before a dot,
        // so "NOTE.MD", "note 2.md", "note.md" is the order to expect.
        paths.sort();
        return paths;
    }

    // Waits for the count of background index runs to reach zero, then lets the event loop turn
    // for 30 ms so that results sent to this thread arrive. A folder rename's own index write is
    // in that count too.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return ops->runningReindexes() == 0; }));
        test::spin(30);
    }

    // Declared first and so destroyed last: the folders are still there while the operations, the
    // state and the store are taken down.
    QTemporaryDir dir;
    QString vault;
    QString second;
    std::unique_ptr<BoardStore> store;
    MemorySceneStorage scene;
    std::unique_ptr<FilesScreenState> state;
    std::unique_ptr<FileOperations> ops;
    QStringList toasts;
    QStringList events;
};

TEST(FileNaming, RelativePathsAndFreeNames) {
    struct Case {
        const char* directory;
        const char* expected;
    };
    for (const Case& c : {Case{"/v", "x.md"}, Case{"/v/a/b", "a/b/x.md"}, Case{"/elsewhere", "x.md"},
                          Case{"/vault", "x.md"}, Case{"/v/", "x.md"}}) {
        // The path is taken relative to "/v" only for directories really below it. "/vault" merely
        // begins with the same letters, so it gives the bare name, as "/elsewhere" does, and a
        // slash at the end makes no difference.
        EXPECT_EQ(FileOperations::relativePath("x.md", c.directory, "/v"), c.expected) << c.directory;
    }
    EXPECT_EQ(FileOperations::untitledName({}), "Untitled.md");
    // The first gap is taken, not the number after the highest: with 1 and 3 in use the answer is
    // 2.
    EXPECT_EQ(FileOperations::untitledName({"Untitled.md", "Untitled 3.md"}), "Untitled 2.md");
    EXPECT_EQ(FileOperations::newFolderName({"New Folder", "New Folder 2"}), "New Folder 3");
    // Names are compared with their case, so "new folder" does not stand in the way of "New
    // Folder".
    EXPECT_EQ(FileOperations::newFolderName({"new folder"}), "New Folder");
}

TEST_F(Ops, NewFolderTakesTheNextFreeNameAndOpensItsRenameField) {
    QDir().mkpath(vault + "/New Folder");
    QDir().mkpath(vault + "/New Folder 2");
    ops->createFolderInDirectory(vault);
    EXPECT_TRUE(QFileInfo(vault + "/New Folder 3").isDir());
    // Outline ids are built from absolute paths, "dir:" for a folder inside and "root:" for a
    // registered one. The parent is unfolded as well, or the rename field would be out of sight.
    EXPECT_EQ(state->editingOutlineItemId(), "dir:" + vault + "/New Folder 3");
    EXPECT_TRUE(state->expandedOutlineIds().contains("root:" + vault));
    EXPECT_TRUE(toasts.isEmpty());

    // Missing parents are not made along the way: the call fails and says so once.
    ops->createFolderInDirectory(vault + "/missing/deeper");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.last().startsWith("Failed to create folder: ")) << toasts.last().toStdString();
}

// Beside the folder "a" lies "ab.md", which shares its first letter. A rename that matched paths
// by bare prefix instead of by "a/" would move that row too.
TEST_F(Ops, RenamingAFolderRepointsTheFilesBelowIt) {
    writeText(vault + "/a/one.md", "# One\n");
    writeText(vault + "/a/sub/two.md", "# Two\n");
    writeText(vault + "/ab.md", "# Ab\n");
    index();
    const QString one = row(vault, "a/one.md").id;
    const QString two = row(vault, "a/sub/two.md").id;
    const QString ab = row(vault, "ab.md").id;

    // Refused without a word: nothing moves.
    for (const QString& typed : {QString("x/y"), QString("   "), QString("a"), QString(" a \n")})
        ops->renameFolder(vault + "/a", typed);
    // The four names are one with a slash, a blank one, the present name, and the present name
    // with white space around it, which is trimmed before the comparison.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(QFileInfo(vault + "/a").isDir());

    // The spaces are trimmed, so the folder and the toast both say "b".
    ops->renameFolder(vault + "/a", "  b ");
    settle();
    EXPECT_EQ(toasts, QStringList{"Renamed to b"});
    EXPECT_EQ(events, QStringList{"flush"});
    // The same ids under new paths show that the rows were changed in place; deleting and adding
    // them would lose what hangs on an id, such as links and favourites.
    EXPECT_EQ(row(vault, "b/one.md").id, one);
    EXPECT_EQ(row(vault, "b/sub/two.md").id, two);
    EXPECT_EQ(row(vault, "ab.md").id, ab);
    EXPECT_TRUE(state->expandedOutlineIds().contains("dir:" + vault + "/b"));
    EXPECT_EQ(relativePaths(vault), (QStringList{"ab.md", "b/one.md", "b/sub/two.md"}));
    EXPECT_EQ(row(vault, "b/one.md").id, one); // the re-index keeps the ids
}

TEST_F(Ops, FolderRenameRefusals) {
    QDir().mkpath(vault + "/a");
    QDir().mkpath(vault + "/c");
    QDir().mkpath(dir.path() + "/loose/a");
    struct Case {
        QString path;
        QString typed;
        QString toast;
    };
    // One case for each refusal: a name in use, a name the file list would hide, and a folder that
    // is on disk but in neither registered folder.
    const QList<Case> cases{
        {vault + "/a", "c", "A folder named \"c\" already exists here"},
        {vault + "/a", ".hidden", "Names can't start with '.'. The file list hides such items."},
        {dir.path() + "/loose/a", "b", "Folder is not in a registered folder"},
    };
    for (const Case& c : cases) {
        toasts.clear();
        ops->renameFolder(c.path, c.typed);
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.typed.toStdString();
    }
    EXPECT_TRUE(QFileInfo(vault + "/a").isDir());
    EXPECT_TRUE(QFileInfo(dir.path() + "/loose/a").isDir());
    EXPECT_FALSE(QFileInfo(vault + "/.hidden").exists());
}

TEST_F(Ops, RenameFileNamesAndRefusals) {
    struct Case {
        QString typed;
        QString expectedName; // empty: nothing changes
        QString toast;        // empty: no toast
    };
    // ".md" is added unless the name already ends in it, so "notes.txt" becomes "notes.txt.md" and
    // keeps its inner ending. A blank name and the present name change nothing and say nothing;
    // the other refusals give a toast.
    const QList<Case> cases{
        {"notes", "notes.md", "Renamed to notes.md"},
        {"notes.txt", "notes.txt.md", "Renamed to notes.txt.md"},
        {"a/b", "", "Names can't contain '/'. Use Move to instead."},
        {"   ", "", ""},
        {"plan.md", "", ""},
        {".secret", "", "Names can't start with '.'. The file list hides such items."},
    };
    for (const Case& c : cases) {
        // Every round starts from an empty folder and no rows, so the id checked below belongs to
        // this round's plan.md and not to one an earlier rename left behind.
        QDir(vault).removeRecursively();
        QDir().mkpath(vault);
        for (const FileEntry& e : store->db().fetchFiles(vault))
            store->db().deleteFileEntry(e.id);
        writeText(vault + "/plan.md", "# Plan\n");
        index();
        const FileEntry plan = row(vault, "plan.md");
        toasts.clear();
        events.clear();
        ops->renameFile(plan, c.typed);
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList{} : QStringList{c.toast}) << c.typed.toStdString();
        if (c.expectedName.isEmpty()) {
            EXPECT_EQ(test::fileText(vault + "/plan.md"), "# Plan\n");
            // No flush either: the name is turned down before the editor is asked to write
            // anything.
            EXPECT_TRUE(events.isEmpty());
        } else {
            EXPECT_EQ(events, QStringList{"flush"});
            EXPECT_EQ(test::fileText(vault + "/" + c.expectedName), "# Plan\n");
            EXPECT_FALSE(QFileInfo::exists(vault + "/plan.md"));
            // Read before settle(), so it is the rename itself that changed the row and kept its
            // id, not a later re-index.
            EXPECT_EQ(row(vault, c.expectedName).id, plan.id);
            // The next round deletes the folder, so this round's re-index has to be over first.
            settle();
        }
    }
}

TEST_F(Ops, RenameOntoAnExistingNameKeepsBothFiles) {
    writeText(vault + "/plan.md", "# Plan\n");
    writeText(vault + "/notes.md", "# Notes\n");
    index();
    // The typed name has no ending. It clashes only once ".md" is added, so the check must be made
    // on the finished name.
    ops->renameFile(row(vault, "plan.md"), "notes");
    EXPECT_EQ(toasts, QStringList{"A file named \"notes.md\" already exists here"});
    EXPECT_EQ(test::fileText(vault + "/plan.md"), "# Plan\n");
    EXPECT_EQ(test::fileText(vault + "/notes.md"), "# Notes\n");
    EXPECT_TRUE(events.isEmpty()); // refused before anything was written
}

TEST_F(Ops, MovingAcrossFoldersReindexesBoth) {
    writeText(vault + "/x.md", "# X\n");
    writeText(vault + "/keep.md", "# Keep\n");
    QDir().mkpath(second + "/inbox");
    index();
    const FileEntry x = row(vault, "x.md");

    // Moving a file to where it is does nothing and shows no toast.
    ops->moveFile(x, vault); // its own directory
    EXPECT_TRUE(toasts.isEmpty());

    ops->moveFile(x, second + "/inbox");
    EXPECT_EQ(toasts, QStringList{"Moved x.md"});
    EXPECT_EQ(events, QStringList{"flush"});
    EXPECT_EQ(test::fileText(second + "/inbox/x.md"), "# X\n");
    // The row is in the other folder's index before any re-index is waited for, and the same check
    // after settle() shows that re-indexing both folders leaves the id alone.
    const FileEntry moved = row(second, "inbox/x.md");
    EXPECT_EQ(moved.id, x.id);
    settle();
    EXPECT_EQ(relativePaths(vault), QStringList{"keep.md"});
    EXPECT_EQ(relativePaths(second), QStringList{"inbox/x.md"});
    EXPECT_EQ(row(second, "inbox/x.md").id, x.id);
    EXPECT_TRUE(state->expandedOutlineIds().contains("root:" + second));
}

TEST_F(Ops, AFailedIndexWriteShowsOnlyTheErrorAndReindexes) {
    writeText(vault + "/x.md", "# X\n");
    QDir().mkpath(vault + "/sub");
    index();
    // From here on any UPDATE of a file_index row is aborted, while INSERT and DELETE still work.
    // The operation's own index write fails, yet a re-index can still drop the old path and add
    // the new one.
    store->db().dbQueue().write([](db::Connection& conn) {
        conn.executeScript(
            "CREATE TRIGGER refuse BEFORE UPDATE ON file_index BEGIN SELECT RAISE(ABORT, 'index "
            "locked'); END;");
    });
    ops->renameFile(row(vault, "x.md"), "y");
    // One toast: the message of success must not appear beside the error.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.last().startsWith("Renamed on disk but failed to update index: "))
        << toasts.last().toStdString();
    EXPECT_EQ(test::fileText(vault + "/y.md"), "# X\n");
    settle();
    EXPECT_EQ(relativePaths(vault), QStringList{"y.md"}); // the re-index found it
    // The row is read afresh, because the entry used before holds a path that is no longer there.
    ops->moveFile(row(vault, "y.md"), vault + "/sub");
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_TRUE(toasts.last().startsWith("Moved on disk but failed to update index: "))
        << toasts.last().toStdString();
    settle();
    // The re-index found the file where it is now.
    EXPECT_EQ(relativePaths(vault), QStringList{"sub/y.md"});
    ops->renameFolder(vault + "/sub", "box");
    // Unlike the two above, a folder rename writes the index in the background, so its error can
    // only be looked for after this.
    settle();
    ASSERT_EQ(toasts.size(), 3) << toasts.join(" | ").toStdString();
    EXPECT_TRUE(toasts.last().startsWith("Folder renamed on disk but failed to update index: "))
        << toasts.join(" | ").toStdString();
    // Waited for again, so that a re-index started when the failed write reported back is over as
    // well.
    settle();
    EXPECT_EQ(relativePaths(vault), QStringList{"box/y.md"});
}

// An operation that changes the index waits, without blocking, until the
// editor's index writes have landed: one landing later would put back the
// old path, row or tags.
struct WaitCase {
    // Names the case in the printed parameter and, with underscores for spaces, in the test's
    // name.
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture. All they need comes in as
    // arguments, and each uses those it wants.
    void (*run)(FileOperations& ops, const FileEntry& x, const Tag& tag, const RegisteredFolder& vault);
    // Whether the index shows the change.
    bool (*done)(DatabaseManager& db, const FileEntry& x, const QString& vault, const QString& second);
};

// googletest finds this by its name and prints the case with it; otherwise a failure would show
// the raw bytes of the pointers.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

bool hasRow(DatabaseManager& db, const QString& folder, const QString& relativePath) {
    return db.fetchFile(folder, relativePath).has_value();
}

// Each entry of the table below becomes one run of the test, on a fresh Ops fixture.
class OpsWaiting : public Ops, public ::testing::WithParamInterface<WaitCase> {};

// The hook keeps the work it is given instead of running it, which plays an editor whose index
// writes are still on their way. The operation must flush, hand over its work and return with the
// index unchanged; the change may come only when the kept work is run.
TEST_P(OpsWaiting, IndexChangesWaitForTheEditorsIndexWrites) {
    const WaitCase& c = GetParam();
    writeText(vault + "/x.md", "# X\n");
    // Gives the cases a folder "d" to rename and to move x.md into.
    writeText(vault + "/d/z.md", "# Z\n");
    index();
    const Tag tag{store->db().findOrCreateTagIds({"alpha"}).first(), "alpha", "#ff0000", 0};
    const FileEntry x = row(vault, "x.md");
    state->selectFile(x);
    RegisteredFolder folder;
    for (const RegisteredFolder& registered : store->folderManager().folders()) {
        if (registered.path == vault)
            folder = registered;
    }
    std::function<void()> waiting;
    FileOperations::EditorHooks hooks;
    hooks.flush = [this] { events.append(QStringLiteral("flush")); };
    // Keeps a reference to `waiting`, a local of this test, so the hook must not be called after
    // the test body has ended.
    hooks.afterIndexWrites = [&](std::function<void()> work) { waiting = std::move(work); };
    ops->setEditorHooks(hooks);

    c.run(*ops, x, tag, folder);
    EXPECT_EQ(events, QStringList{"flush"});
    ASSERT_TRUE(waiting) << "asked to wait";
    // Time for a change that did not wait to show itself; without it the next check could pass too
    // early.
    test::spin(30);
    EXPECT_FALSE(c.done(store->db(), x, vault, second)) << "the index changed before the writes landed";
    EXPECT_TRUE(toasts.isEmpty());
    // `waiting` is emptied before the work runs, so work that asks to wait again can store its
    // next step there without overwriting the function being run.
    std::exchange(waiting, nullptr)();
    // Waited for, because part of the work may go on in the background after the call returns.
    EXPECT_TRUE(waitUntil([&] { return c.done(store->db(), x, vault, second); }));
    settle();
}

// Every operation that changes rows or tags has its case here: how to start it and how the index
// shows that it is done.
INSTANTIATE_TEST_SUITE_P(
    Operations, OpsWaiting,
    ::testing::Values(WaitCase{"rename",
                               [](FileOperations& ops, const FileEntry& x, const Tag&,
                                  const RegisteredFolder&) { ops.renameFile(x, "y"); },
                               [](DatabaseManager& db, const FileEntry&, const QString& vault,
                                  const QString&) { return hasRow(db, vault, "y.md"); }},
                      WaitCase{"move",
                               [](FileOperations& ops, const FileEntry& x, const Tag&,
                                  const RegisteredFolder& vault) { ops.moveFile(x, vault.path + "/d"); },
                               [](DatabaseManager& db, const FileEntry&, const QString& vault,
                                  const QString&) { return hasRow(db, vault, "d/x.md"); }},
                      WaitCase{
                          "folder rename",
                          [](FileOperations& ops, const FileEntry&, const Tag&,
                             const RegisteredFolder& vault) { ops.renameFolder(vault.path + "/d", "e"); },
                          [](DatabaseManager& db, const FileEntry&, const QString& vault, const QString&) {
                              return hasRow(db, vault, "e/z.md");
                          }},
                      WaitCase{"trash",
                               [](FileOperations& ops, const FileEntry& x, const Tag&,
                                  const RegisteredFolder&) { ops.trashFile(x); },
                               [](DatabaseManager& db, const FileEntry&, const QString& vault,
                                  const QString&) { return !hasRow(db, vault, "x.md"); }},
                      WaitCase{"tag row",
                               [](FileOperations& ops, const FileEntry& x, const Tag& tag,
                                  const RegisteredFolder&) { ops.addFileTag(x, tag); },
                               [](DatabaseManager& db, const FileEntry& x, const QString&, const QString&) {
                                   return !db.fetchTags(x.id).isEmpty();
                               }},
                      WaitCase{"bulk tag",
                               [](FileOperations& ops, const FileEntry& x, const Tag& tag,
                                  const RegisteredFolder&) { ops.tagFiles(tag, {x}); },
                               [](DatabaseManager& db, const FileEntry& x, const QString&, const QString&) {
                                   return !db.fetchTags(x.id).isEmpty();
                               }},
                      WaitCase{"folder removal",
                               [](FileOperations& ops, const FileEntry&, const Tag&,
                                  const RegisteredFolder& vault) { ops.removeRootFromSidebar(vault); },
                               [](DatabaseManager& db, const FileEntry&, const QString& vault,
                                  const QString&) { return !hasRow(db, vault, "x.md"); }}),
    [](const auto& info) {
        // A test's name may hold only letters, digits and underscores, so "folder rename" becomes
        // "folder_rename".
        QString name = QString::fromLatin1(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// Both moves are turned down with a toast of their own, and the two files named x.md have
// different text, so an overwrite in either folder would show.
TEST_F(Ops, MoveRefusals) {
    writeText(vault + "/x.md", "# X here\n");
    writeText(second + "/x.md", "# X there\n");
    QDir().mkpath(dir.path() + "/loose");
    index();
    const FileEntry x = row(vault, "x.md");
    ops->moveFile(x, second);
    ops->moveFile(x, dir.path() + "/loose");
    EXPECT_EQ(toasts, (QStringList{"A file named \"x.md\" already exists at the destination",
                                   "Destination is not in a registered folder"}));
    EXPECT_EQ(test::fileText(vault + "/x.md"), "# X here\n");
    EXPECT_EQ(test::fileText(second + "/x.md"), "# X there\n");
}

TEST_F(Ops, UntitledFileTakesTheFirstFreeNumberAndOpens) {
    writeText(vault + "/Untitled.md", "# Untitled\n");
    writeText(vault + "/Untitled 3.md", "# Untitled 3\n");
    index();
    // createUntitledFile is a coroutine; waitFor runs the event loop until it is through.
    QCoro::waitFor(ops->createUntitledFile(vault));
    // The heading follows the name that was free, number included, and a blank line is left for
    // the text.
    EXPECT_EQ(test::fileText(vault + "/Untitled 2.md"), "# Untitled 2\n\n");
    EXPECT_EQ(test::fileText(vault + "/Untitled.md"), "# Untitled\n");
    EXPECT_EQ(toasts, QStringList{"Created Untitled 2.md"});
    const FileEntry created = row(vault, "Untitled 2.md");
    EXPECT_EQ(state->selectedFileId(), created.id);
    // The set of selected rows is replaced along with the open file, so an earlier selection does
    // not linger.
    EXPECT_EQ(state->selectedFileIds(), QSet<QString>{created.id});

    toasts.clear();
    QDir().mkpath(dir.path() + "/loose");
    QCoro::waitFor(ops->createUntitledFile(dir.path() + "/loose"));
    EXPECT_EQ(toasts, QStringList{"Destination is not in a registered folder"});
    // The destination is checked before anything is written: no file is left in a folder the index
    // does not cover.
    EXPECT_TRUE(QDir(dir.path() + "/loose").isEmpty());
}

TEST_F(Ops, TrashingTheOpenFavouriteFileClosesItAndDropsTheFavourite) {
    writeText(vault + "/open.md", "# Open\n");
    index();
    const FileEntry open = row(vault, "open.md");
    store->favorites().toggleFile(open.id);
    state->selectFile(open);
    ops->trashFile(open);
    EXPECT_EQ(toasts, QStringList{"Moved open.md to Trash"});
    // The whole list is compared: one flush, and the drop after it. Without the drop the editor
    // would go on holding a file that is no longer there.
    EXPECT_EQ(events, (QStringList{"flush", "drop " + open.id}));
    EXPECT_FALSE(QFileInfo::exists(vault + "/open.md"));
    EXPECT_FALSE(state->selectedFileId().has_value());
    EXPECT_FALSE(store->favorites().isFavoriteFile(open.id));
    EXPECT_TRUE(store->db().fetchFiles(vault).isEmpty());
    // By the desktop's trash rules a trashed file lies in Trash/files under XDG_DATA_HOME. It
    // keeps its name only if that is free there, so no other open.md may have been trashed before.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/open.md";
    EXPECT_EQ(test::fileText(trash), "# Open\n");
}

TEST_F(Ops, AFileThatCannotBeTrashedStaysWhereItWas) {
    writeText(vault + "/stay.md", "# Stay\n");
    index();
    const FileEntry stay = row(vault, "stay.md");
    // A Trash that is not a folder cannot take anything.
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An earlier Trash folder has to go first, or a plain file could not take its name.
    QDir(home + "/Trash").removeRecursively();
    writeText(home + "/Trash", "not a folder");
    ops->trashFile(stay);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().startsWith("Failed to move to Trash: ")) << toasts.first().toStdString();
    EXPECT_EQ(test::fileText(vault + "/stay.md"), "# Stay\n");
    // The disk comes first: as the file could not be moved, its row is left in the index with the
    // same id.
    EXPECT_EQ(row(vault, "stay.md").id, stay.id);
}

TEST_F(Ops, TrashingARegisteredFolderAsksFirst) {
    writeText(second + "/a.md", "# A\n");
    index();
    const RegisteredFolder folder = store->folderManager().folders().last();
    ops->trashRootFolder(folder);
    ASSERT_TRUE(store->confirmRequest().has_value());
    EXPECT_TRUE(store->confirmRequest()->isDestructive);
    // The name shown is the folder's own, in curly quotes, and not its path.
    EXPECT_EQ(store->confirmRequest()->title, "Move \u201CSecond\u201D to Trash?");
    EXPECT_TRUE(QFileInfo(second).isDir()); // nothing yet
    EXPECT_TRUE(toasts.isEmpty());

    // Runs what the dialog's confirm button would run; up to here the folder, its rows and its
    // registration are untouched.
    store->confirmRequest()->action();
    settle();
    EXPECT_EQ(toasts, QStringList{"Moved Second to Trash"});
    EXPECT_FALSE(QFileInfo::exists(second));
    // The one left is Notes.
    EXPECT_EQ(store->folderManager().folders().size(), 1);
    EXPECT_TRUE(store->db().fetchFiles(second).isEmpty());
}

TEST_F(Ops, RemovingAFolderFromTheSidebarKeepsItOnDisk) {
    writeText(second + "/a.md", "# A\n");
    index();
    const FileEntry a = row(second, "a.md");
    store->favorites().toggleFile(a.id);
    state->selectFile(a);
    // Unlike trashing, this takes away only the registration and the rows, yet an open file from
    // the folder must still be flushed and dropped by the editor.
    ops->removeRootFromSidebar(store->folderManager().folders().last());
    settle();
    EXPECT_EQ(events, (QStringList{"flush", "drop " + a.id}));
    EXPECT_FALSE(state->selectedFileId().has_value());
    EXPECT_EQ(test::fileText(second + "/a.md"), "# A\n");
    EXPECT_TRUE(store->db().fetchFiles(second).isEmpty());
    EXPECT_EQ(store->folderManager().folders().size(), 1);
    // The favourite stays, although the row is gone. Trashing a file, in contrast, removes it.
    EXPECT_TRUE(store->favorites().isFavoriteFile(a.id));
    EXPECT_TRUE(toasts.isEmpty());
}

// Runs `operation` while another thread holds the database; whether it
// returned without waiting for that thread.
bool returnsWhileDatabaseIsHeld(BoardStore& store, const std::function<void()>& operation) {
    // `held` says that the other thread has the database, `returned` that the operation came back.
    // `inTime` needs no lock: it is written by the other thread and read after join().
    QSemaphore held;
    QSemaphore returned;
    bool inTime = false;
    std::thread holder([&] {
        store.db().dbQueue().read([&](db::Connection&) {
            held.release();
            // The time limit prevents a deadlock: an operation that does wait for the database
            // gets it after 3 seconds, when the holder gives up, and the function then returns
            // false.
            inTime = returned.tryAcquire(1, 3000);
        });
    });
    // The operation may start only once the database is really held, or it could slip through
    // before and prove nothing.
    held.acquire();
    operation();
    returned.release();
    holder.join();
    return inTime;
}

// Renames and then removes a folder of 200 notes while another thread has the database. Both calls
// must return without it, and each change must reach the index as one write, not as one for each
// file.
TEST_F(Ops, ALargeFolderIsOneIndexWriteOffTheGuiThread) {
    const int count = 200;
    for (int i = 0; i < count; ++i)
        writeText(second + QString("/big/f%1.md").arg(i), "# F\n");
    // Shares the letters "big" with the folder but lies beside it, so its path must stay as it is.
    writeText(second + "/big.md", "# Beside\n");
    index();
    QHash<QString, QString> idByName;
    // Keyed by the last part of the path, which the rename does not touch, so ids can be compared
    // across it. The size check that follows makes sure that no two names fell together: 200 and
    // big.md make 201.
    for (const FileEntry& entry : store->db().fetchFiles(second))
        idByName.insert(entry.relativePath.section('/', -1), entry.id);
    ASSERT_EQ(idByName.size(), count + 1);
    const QString first = idByName.value("f0.md");
    store->addCard("Linked", store->columns().last().id, CardSource::manual);
    QString card;
    for (const Card& each : store->allCards()) {
        if (each.title == "Linked")
            card = each.id;
    }
    ASSERT_FALSE(card.isEmpty());
    // A link and a favourite both hang on this file's id, so they show whether the id lives
    // through the rename.
    store->db().linkFile(card, first, true);
    store->favorites().toggleFile(first);
    state->appear();
    settle();

    int announcements = 0;
    QObject context;
    // The observation is kept in a variable because it has to last for the rest of the test. The
    // callback counts announced changes to the file_index table.
    const db::Observation observation = store->db().dbQueue().observe(
        {"file_index"}, &context, [&](const QSet<QString>&, const QString&) { ++announcements; });

    EXPECT_TRUE(returnsWhileDatabaseIsHeld(*store, [&] { ops->renameFolder(second + "/big", "large"); }));
    settle();
    EXPECT_EQ(toasts, QStringList{"Renamed to large"});
    // One announcement for 200 changed rows means one transaction. It also means that no further
    // index write was announced after the rename by the time settle() returned.
    EXPECT_EQ(announcements, 1);
    const QList<FileEntry> renamed = store->db().fetchFiles(second);
    ASSERT_EQ(renamed.size(), count + 1);
    for (const FileEntry& entry : renamed) {
        const QString name = entry.relativePath.section('/', -1);
        EXPECT_EQ(entry.id, idByName.value(name)) << entry.relativePath.toStdString();
        // "big/f0.md" must now read "large/f0.md", while "big.md" keeps its path.
        EXPECT_EQ(entry.relativePath, name == "big.md" ? name : "large/" + name);
    }
    const QList<FileEntry> linked = store->db().fetchLinkedFiles(card);
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked.first().relativePath, "large/f0.md");

    announcements = 0;
    // Second is still the last registered folder, so this removes the one just renamed in.
    EXPECT_TRUE(returnsWhileDatabaseIsHeld(
        *store, [&] { ops->removeRootFromSidebar(store->folderManager().folders().last()); }));
    settle();
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(store->db().fetchFiles(second).isEmpty());
    EXPECT_TRUE(store->favorites().isFavoriteFile(first));
    // Only the index let go of the folder; the notes are still on disk.
    EXPECT_TRUE(QFileInfo(second + "/large/f0.md").isFile());
}

// Adds a folder that lies beside the registered ones, from which files are dropped in.
class Import : public Ops {
public:
    void SetUp() override {
        // Comes first, since `dir` is made ready and the store is built there.
        Ops::SetUp();
        outside = dir.path() + "/outside";
        QDir().mkpath(outside);
    }
    // Writes the file and returns its address as a drop would carry it. Asking for the same name
    // again overwrites the earlier text.
    QUrl source(const QString& name, const QString& text = "# Dropped\n") {
        writeText(outside + "/" + name, text);
        return QUrl::fromLocalFile(outside + "/" + name);
    }
    QString outside;
};

TEST_F(Import, TakenNamesMoveOnToTheNextFreeNumber) {
    writeText(vault + "/note.md", "# Mine\n");
    writeText(vault + "/note 2.md", "# Mine too\n");
    // index() was not called, so the taken names can only have been found on disk. "note.md" and
    // "note 2.md" are there, which leaves 3. "NOTE.MD" differs in case and counts as a free name,
    // and its ending in capitals is accepted.
    ops->importFiles({source("note.md", "# New\n"), source("NOTE.MD", "# Upper\n")}, vault);
    EXPECT_EQ(test::fileText(vault + "/note 3.md"), "# New\n");
    EXPECT_EQ(test::fileText(vault + "/note.md"), "# Mine\n");
    EXPECT_EQ(test::fileText(vault + "/note 2.md"), "# Mine too\n");
    // One toast for the whole drop, not one for each file.
    EXPECT_EQ(toasts, QStringList{"Imported 2 files"});
    settle();
    EXPECT_EQ(relativePaths(vault), (QStringList{"NOTE.MD", "note 2.md", "note 3.md", "note.md"}));
}

TEST_F(Import, ToastsForSkippedAndFailedItems) {
    struct Case {
        QStringList names;
        QStringList toasts;
    };
    // Failures are named one by one, then the imported files are counted, then the skipped ones,
    // with the singular for one. A hidden file counts as unsupported even with the right ending.
    const QList<Case> cases{
        {{"a.md", "b.txt"}, {"Imported 1 file", "Skipped 1 unsupported file"}},
        {{"1.txt", "2.txt", "3.txt"}, {"Skipped 3 unsupported files"}},
        {{".hidden.md"}, {"Skipped 1 unsupported file"}},
        {{"gone.md", "here.md"}, {"Failed to import gone.md: No such file or directory", "Imported 1 file"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A folder for each round, so a name used before cannot push a file on to the next number.
        const QString target = vault + QStringLiteral("/round%1").arg(++round);
        QDir().mkpath(target);
        QList<QUrl> urls;
        for (const QString& name : c.names)
            urls.append(name == "gone.md" ? QUrl::fromLocalFile(outside + "/gone.md") : source(name));
        toasts.clear();
        ops->importFiles(urls, target);
        EXPECT_EQ(toasts, c.toasts) << c.names.join(",").toStdString();
    }
    EXPECT_EQ(QDir(vault + "/round1").entryList(QDir::Files), QStringList{"a.md"});
    EXPECT_TRUE(QDir(vault + "/round2").isEmpty());
    EXPECT_TRUE(QDir(vault + "/round3").isEmpty());
    // The imports started index runs; they end here, before the folders are removed.
    settle();
}

// The link points to a good note and is still refused, so the item itself is judged and not what
// it leads to. The pipe has no writer, so a plain open for reading would hang the test instead of
// failing it.
TEST_F(Import, OnlyRegularFilesAreAccepted) {
    const QString real = outside + "/real.md";
    writeText(real, "# Real\n");
    ASSERT_TRUE(QFile::link(real, outside + "/link.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(outside + "/pipe.md").constData(), 0644), 0);
    QDir().mkpath(outside + "/folder.md");
    ops->importFiles({QUrl::fromLocalFile(outside + "/link.md"), QUrl::fromLocalFile(outside + "/pipe.md"),
                      QUrl::fromLocalFile(outside + "/folder.md")},
                     vault);
    EXPECT_EQ(toasts, (QStringList{"Failed to import link.md: Not a regular file",
                                   "Failed to import pipe.md: Not a regular file",
                                   "Failed to import folder.md: Not a regular file"}));
    EXPECT_TRUE(QDir(vault).isEmpty());
}

TEST_F(Import, IntoASubfolderIndexesItsRegisteredFolder) {
    QDir().mkpath(vault + "/inbox");
    ops->importFiles({source("drop.md")}, vault + "/inbox");
    settle();
    // The path is relative to the registered folder above and not to the folder dropped into.
    EXPECT_EQ(relativePaths(vault), QStringList{"inbox/drop.md"});
    // The screen learns of the new row later than the index, through a refresh of its own.
    ASSERT_TRUE(waitUntil([&] { return state->cachedFile(row(vault, "inbox/drop.md").id).has_value(); }));
}

TEST_F(Ops, BulkTagCountsTheFilesItCouldNotTag) {
    writeText(vault + "/a.md", "# A\n");
    writeText(vault + "/b.md", "# B\n");
    index();
    const FileEntry a = row(vault, "a.md");
    const FileEntry b = row(vault, "b.md");
    const Tag urgent{store->db().findOrCreateTagIds({"Urgent"}).first(), "Urgent", "#ff0000", 0};
    state->selectFile(a);

    ops->tagFiles(urgent, {a});
    EXPECT_EQ(toasts, QStringList{"Tagged 1 file with Urgent"});
    // a.md is the open file, so the editor writes out its text before the tag goes in and loads
    // the file again after it.
    EXPECT_EQ(events, (QStringList{"flush", "reload " + a.id}));
    // The tag is written in small letters, while the toast shows its name as "Urgent".
    EXPECT_EQ(test::fileText(vault + "/a.md"), "---\ntags:\n  - urgent\n---\n\n# A\n");

    // Its row stays in the index, so the operation still gets b as a file to tag and fails only on
    // disk.
    QFile::remove(vault + "/b.md");
    toasts.clear();
    ops->tagFiles(urgent, {a, b});
    // With a failure the count of failures replaces the message of success. a.md, which has the
    // tag already, does not count as one.
    EXPECT_EQ(toasts, QStringList{"Couldn't tag 1 of 2 files"});
}

TEST_F(Ops, TagRowWritesTheDatabaseThenTheFrontmatter) {
    writeText(vault + "/a.md", "---\ntitle: A\n---\n\n# A\n");
    index();
    const FileEntry a = row(vault, "a.md");
    const QStringList ids = store->db().findOrCreateTagIds({"alpha", "beta"});
    const Tag alpha{ids[0], "alpha", "#ff0000", 0};
    const Tag beta{ids[1], "beta", "#00ff00", 0};
    state->selectFile(a);

    // The second argument is the set of tags the row shows now: the tag is added if its id is not
    // in it and removed if it is.
    ops->toggleFileTag(a, {}, alpha);
    ops->toggleFileTag(a, {alpha}, beta);
    QStringList names;
    for (const Tag& t : store->db().fetchTags(a.id))
        names.append(t.name);
    EXPECT_EQ(names, (QStringList{"alpha", "beta"}));
    const QString both = test::fileText(vault + "/a.md");
    EXPECT_TRUE(both.contains("  - alpha\n  - beta\n")) << both.toStdString();
    // The frontmatter is updated and not rebuilt, so keys that have nothing to do with tags
    // remain.
    EXPECT_TRUE(both.contains("title: A")) << both.toStdString();
    EXPECT_TRUE(events.contains("reload " + a.id));

    // The same id toggles it off again, whatever the name says.
    ops->toggleFileTag(a, {alpha, beta}, Tag{alpha.id, "renamed", "#000000", 0});
    EXPECT_EQ(store->db().fetchTags(a.id).size(), 1);
    EXPECT_FALSE(test::fileText(vault + "/a.md").contains("alpha"));
    EXPECT_TRUE(toasts.isEmpty());
}

// A file the tag row cannot read keeps its text, and the index keeps its
// tags with it: the two never disagree, and the toast says why.
TEST_F(Ops, TagRowLeavesAnUnreadableFileAndItsIndexAlone) {
    struct Case {
        const char* name;
        QByteArray bytes; // none: gone before the tag goes on
    };
    // The byte 0xFF cannot occur in UTF-8, so the first file can be opened but not decoded; the
    // second cannot be opened at all.
    const Case cases[] = {{"not UTF-8", QByteArray("\xff\xfe not utf-8")}, {"gone", {}}};
    const QString tagId = store->db().findOrCreateTagIds({"alpha"}).first();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'-') + ".md";
        const QString path = vault + "/" + name;
        {
            // The block closes the file, so its bytes have reached the disk before index() reads
            // it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes.isEmpty() ? QByteArray("# Soon gone\n") : c.bytes);
        }
        // Even the file that cannot be decoded gets a row, which row() checks; without one there
        // would be no entry to tag.
        index();
        const FileEntry entry = row(vault, name);
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QFile::remove(path));
        }
        toasts.clear();
        // The tag row asks first, so a new tag is not made for the file.
        EXPECT_FALSE(ops->acceptsTags(entry));
        // The question itself shows the reason, so the caller has no toast of its own to add. The
        // list is emptied again to count the next call by itself.
        ASSERT_EQ(toasts.size(), 1);
        toasts.clear();
        ops->addFileTag(entry, Tag{tagId, "alpha", "#ff0000", 0});
        EXPECT_TRUE(store->db().fetchTags(entry.id).isEmpty()) << "the index agrees with the file";
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts[0].startsWith("Failed to update frontmatter: Couldn't read " + path))
            << toasts[0].toStdString();
        if (!c.bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Compared as bytes: decoding and writing back would have changed them even with no
            // tag added.
            EXPECT_EQ(file.readAll(), c.bytes);
        }
    }
}

// A folder rename gives the screen (and the editor that follows it) the new
// paths in the same step as the move on disk, before the index write that
// runs off the GUI thread: a save in between goes to the new path.
TEST_F(Ops, AFolderRenameMovesTheScreensEntriesAtOnce) {
    writeText(vault + "/d/z.md", "# Z\n");
    index();
    state->refreshFileData();
    const FileEntry z = row(vault, "d/z.md");
    // The screen must know the file before the rename, or there would be no entry to carry over.
    ASSERT_TRUE(waitUntil([&] { return state->cachedFile(z.id).has_value(); }));
    ops->renameFolder(vault + "/d", "e");
    ASSERT_TRUE(QFileInfo::exists(vault + "/e/z.md"));
    // Nothing between the rename and this line runs the event loop, so the index write cannot have
    // reported back yet and the next check sees the screen's own update.
    ASSERT_GT(ops->runningReindexes(), 0) << "the index write is still running";
    EXPECT_EQ(state->cachedFile(z.id)->relativePath, "e/z.md");
    // The same path again afterwards: the refresh that follows the index write must not bring back
    // the old one.
    settle();
    EXPECT_EQ(state->cachedFile(z.id)->relativePath, "e/z.md");
}

} // namespace

namespace {

// Where /dev/shm shares the temporary folder's file system and the tests run
// as root, this process gets a mount namespace of its own with a tmpfs over
// /dev/shm, so the moves across file systems are tried on every machine
// that allows it. Done before main, while the process has one thread: the
// threads made later share the namespace.
const bool sharedMemoryOnItsOwnFileSystem = [] {
    // The same place QTemporaryDir uses: TMPDIR if it is set and not empty, else /tmp.
    const char* tmp = std::getenv("TMPDIR");
    struct stat here {};
    struct stat there {};
    if (::stat(tmp && *tmp ? tmp : "/tmp", &here) != 0 || ::stat("/dev/shm", &there) != 0)
        return false;
    // Two devices already, so no mount is needed.
    if (here.st_dev != there.st_dev)
        return true;
    // A mount namespace of one's own takes privileges. Without them the machine stays as it is,
    // and the tests that need a second file system skip themselves.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return false;
    // Private first, so the mount stays in this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("vantle-test", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}();

// A folder on another file system than the test's temporary folder, or
// nothing when this machine has no second one.
std::unique_ptr<QTemporaryDir> otherFileSystemDir(const QString& than) {
    struct stat here {};
    struct stat there {};
    // Files are on the same file system when their device numbers match, and then a plain rename
    // would do and the copying would go untested. The caller gets null and skips.
    if (::stat("/dev/shm", &there) != 0 || ::stat(QFile::encodeName(than).constData(), &here) != 0 ||
        here.st_dev == there.st_dev)
        return nullptr;
    auto other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vantle-test-XXXXXX"));
    return other->isValid() ? std::move(other) : nullptr;
}

// Hidden names are listed too, so a temporary copy left behind under a dot name would be seen.
QStringList entries(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST_F(Ops, MovingToAnotherFileSystemCopiesThenRemovesTheSource) {
    const auto other = otherFileSystemDir(dir.path());
    if (!other)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    // Registered, because moveFile turns down a destination outside the registered folders.
    // index() covers only the first two, so this one is indexed by hand below.
    store->folderManager().registerFolder(other->path());
    writeText(vault + "/x.md", "# X\nbody\n");
    writeText(vault + "/taken.md", "# Here\n");
    writeText(other->path() + "/taken.md", "# There\n");
    index();
    store->fileWatcher()->indexFolderSync(other->path());
    const FileEntry x = row(vault, "x.md");

    ops->moveFile(x, other->path());
    ops->moveFile(row(vault, "taken.md"), other->path());
    EXPECT_EQ(toasts,
              (QStringList{"Moved x.md", "A file named \"taken.md\" already exists at the destination"}));
    EXPECT_EQ(test::fileText(other->path() + "/x.md"), "# X\nbody\n");
    EXPECT_FALSE(QFile::exists(vault + "/x.md"));
    // A clash on the other file system leaves both files as they were, just as it does within one.
    EXPECT_EQ(test::fileText(vault + "/taken.md"), "# Here\n");
    EXPECT_EQ(test::fileText(other->path() + "/taken.md"), "# There\n");
    EXPECT_EQ(entries(other->path()), QStringList({"taken.md", "x.md"})); // no temporary left
    EXPECT_EQ(row(other->path(), "x.md").id, x.id);
    settle();
    // `other` is deleted at the end of this body, before the fixture and its store, so the store
    // has to let go of the folder first.
    store->folderManager().unregisterFolder(other->path());
}

TEST(FileSystemOpsAcrossDevices, TakenNamesAndFoldersStayWhereTheyAre) {
    QTemporaryDir disk;
    const auto other = otherFileSystemDir(disk.path());
    if (!other)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    writeText(disk.path() + "/a.md", "mine");
    writeText(other->path() + "/a.md", "theirs");
    QDir().mkpath(disk.path() + "/folder");

    // The check and the publish are one step: a name taken there stays.
    EXPECT_EQ(fsops::moveNoReplace(disk.path() + "/a.md", other->path() + "/a.md"), fsops::Outcome::taken);
    // Across file systems only files are moved, by copying; a folder is refused by an exception,
    // with nothing left at the destination.
    EXPECT_THROW(fsops::moveNoReplace(disk.path() + "/folder", other->path() + "/folder"), Error);
    EXPECT_EQ(test::fileText(disk.path() + "/a.md"), "mine");
    EXPECT_EQ(test::fileText(other->path() + "/a.md"), "theirs");
    EXPECT_TRUE(QFileInfo(disk.path() + "/folder").isDir());
    EXPECT_EQ(entries(other->path()), QStringList({"a.md"}));

    // The same source moves as soon as the name is free, so the refusal above left it fit for use.
    EXPECT_EQ(fsops::moveNoReplace(disk.path() + "/a.md", other->path() + "/b.md"), fsops::Outcome::done);
    EXPECT_EQ(test::fileText(other->path() + "/b.md"), "mine");
    EXPECT_FALSE(QFile::exists(disk.path() + "/a.md"));
}

// The copy is published under its name only if that is still free, and the
// source goes only after that; a moved file keeps its permissions and times.
TEST(FileSystemOpsAcrossDevices, TheSourceGoesOnlyOnceItsCopyHasTakenAFreeName) {
    struct Case {
        const char* what;
        // Runs just before the publish; empty for none.
        std::function<void(const QString& temporary, const QString& target)> meanwhile;
        std::optional<fsops::Outcome> outcome; // nothing: the move throws
        const char* target;                    // what the target holds after it; null: nothing
    };
    // What can happen between the finished copy and its publishing: nothing, another file taking
    // the name, or the copy itself vanishing. Only in the first case may the source go.
    const Case cases[] = {
        {"a free name", {}, fsops::Outcome::done, "mine"},
        {"the name taken meanwhile",
         [](const QString&, const QString& target) { writeText(target, "theirs"); }, fsops::Outcome::taken,
         "theirs"},
        {"the copy gone before it is published", [](const QString& temporary, const QString&) {
             // With no copy left to publish, the move has to throw and must not report success.
             QFile::remove(temporary);
         },
         std::nullopt, nullptr},
    };
    QTemporaryDir disk;
    const auto other = otherFileSystemDir(disk.path());
    if (!other)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = disk.path() + "/a.md";
        const QString target = other->path() + "/a.md";
        // Earlier rounds may have left a file there, which would make the name taken from the
        // start.
        QFile::remove(target);
        writeText(source, "mine");
        // Set by hand to a mode that new files do not usually get, so a copy that kept its default
        // permissions would be noticed.
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0640), 0);
        // Access time first, then modification time. The half second in the second one shows
        // whether the fraction survives and not just the whole seconds.
        const timespec when[2] = {{1'000'000'000, 250'000'000}, {1'100'000'000, 500'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), when, 0), 0);
        fsops::setBeforePublishForTesting(c.meanwhile);
        std::optional<fsops::Outcome> outcome;
        try {
            outcome = fsops::moveNoReplace(source, target);
        } catch (const Error&) {
        }
        // The hook belongs to the module and not to this test, so it is taken out before any
        // check; the catch above makes sure this line is reached after an Error.
        fsops::setBeforePublishForTesting({});

        EXPECT_EQ(outcome, c.outcome);
        const bool moved = c.outcome == fsops::Outcome::done;
        // Still there in both failing cases, and gone only after Outcome::done.
        EXPECT_EQ(QFile::exists(source), !moved);
        if (!moved) {
            EXPECT_EQ(test::fileText(source), "mine");
        }
        if (c.target)
            EXPECT_EQ(test::fileText(target), QString::fromUtf8(c.target));
        else
            EXPECT_FALSE(QFile::exists(target));
        EXPECT_EQ(entries(other->path()), c.target ? QStringList({"a.md"}) : QStringList())
            << "a temporary copy was left";
        if (moved) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            // The mask drops the bits for the kind of file and leaves the permissions. Access time
            // is not compared, since reading the target just above may have changed it.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_mtim.tv_sec, when[1].tv_sec);
            EXPECT_EQ(st.st_mtim.tv_nsec, when[1].tv_nsec);
        }
    }
}
