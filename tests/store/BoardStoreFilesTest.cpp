/*
 * Runs BoardStore against folders under a sandbox to check how it creates note files, adds folders
 * to the index and links files to cards. Folders go into the registry first, then loadBoard() puts
 * the indexer in place, and after that createFile() or addFolder() is called. Results are read
 * from the disk, the index in the database, the toast and the pending section and file that tell
 * the window what to show. The folder registry is kept in Defaults and outlives a store, so the
 * fixture clears it. Indexing, reloads and watcher reports finish later, through the event loop,
 * which is why many checks wait.
 */
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/FileWatcherIndexing.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {


class BoardStoreFiles : public ::testing::Test {
protected:
    // The registry is stored under this key and would carry over to the next store. A folder left
    // from an earlier run would stay first in the list and receive the new files, so tests that
    // loop over cases call SetUp() again by hand.
    void SetUp() override { Defaults::standard().remove(QString::fromLatin1(FolderManager::standardKey)); }

    // A fresh folder under the sandbox, not yet registered.
    static QString newFolder(const QString& name) {
        const QString path = sandboxRoot() + QStringLiteral("/notes/") + name;
        QDir().mkpath(path);
        return path;
    }

    // A store whose registry holds `folders`, loaded so the indexer exists.
    static std::unique_ptr<BoardStore> loadedStore(const QStringList& folders,
                                                   BoardStoreServices services = servicesWithWatcher()) {
        auto store = std::make_unique<BoardStore>(true, std::move(services));
        // Registering has to come before the load. With an empty registry the load registers the
        // default folder, which would then stand first, and createFile() writes into the first
        // folder.
        for (const QString& folder : folders)
            store->folderManager().registerFolder(folder);
        QCoro::waitFor(store->loadBoard());
        return store;
    }
};

} // namespace

TEST(UntitledFileName, TakesTheFirstFreeNumberedName) {
    // The bare name counts as number one, so numbering starts at 2, and a gap is filled before the
    // sequence grows: with the bare name, 2 and 4 taken, the answer is 3. A free bare name wins
    // even when "Untitled 2.md" exists.
    const struct {
        QSet<QString> used;
        QString expected;
    } cases[] = {
        {{}, "Untitled.md"},
        {{"Untitled.md"}, "Untitled 2.md"},
        {{"Untitled.md", "Untitled 2.md", "Untitled 4.md"}, "Untitled 3.md"},
        {{"Untitled 2.md"}, "Untitled.md"},
        {{"untitled.md", "Untitled"}, "Untitled.md"}, // exact comparison
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardStore::untitledFileName(c.used), c.expected) << c.used.values().join(", ").toStdString();
}

// The new file takes a name neither the index nor the folder holds, never
// replaces a file, and the files screen opens exactly that file.
TEST_F(BoardStoreFiles, NewFileTakesAFreeNameAndOpensExactlyIt) {
    // A name counts as taken wherever it stands in the folder's tree: "notes/Untitled.md" pushes
    // the new file to "Untitled 2.md" although the top level is empty. Only the whole file name is
    // compared, so "My Untitled.md" blocks nothing.
    const struct {
        const char* what;
        QStringList existing;
        // When false, the existing file is on disk but not in the index, so the case passes only
        // if createFile() looks at the folder as well as at the index.
        bool indexedBefore;
        QString expected;
    } cases[] = {
        {"two names taken", {"Untitled.md", "Untitled 2.md"}, true, "Untitled 3.md"},
        {"a name taken in a subfolder", {"notes/Untitled.md"}, true, "Untitled 2.md"},
        {"a file the index does not know yet", {"Untitled.md"}, false, "Untitled 2.md"},
        {"a name that only ends like it", {"My Untitled.md"}, true, "Untitled.md"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString folder = newFolder(QStringLiteral("case%1").arg(++n));
        // Each file holds its own name, so an overwritten or swapped file shows up when the
        // contents are read back below.
        for (const QString& name : c.existing)
            writeFile(folder + u'/' + name, "keep " + name.toUtf8());
        auto store = loadedStore({folder});
        if (c.indexedBefore)
            store->fileWatcher()->indexFolderSync(folder);

        QCoro::waitFor(store->createFile());

        // Dropping the three characters of ".md" gives the heading: "Untitled 3.md" must start
        // with "# Untitled 3" and a blank line.
        EXPECT_EQ(readFile(folder + u'/' + c.expected), "# " + c.expected.chopped(3).toUtf8() + "\n\n");
        for (const QString& name : c.existing)
            EXPECT_EQ(readFile(folder + u'/' + name), "keep " + name.toUtf8());
        EXPECT_EQ(toastText(*store), QStringLiteral("Created ") + c.expected);
        EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::success);
        EXPECT_EQ(store->pendingSection(), AppSection::files);
        ASSERT_TRUE(store->pendingFileToOpen());
        // The id is looked up by folder and relative path, so the match below proves that the new
        // file was indexed before it was offered for opening, and that no similarly named file was
        // picked instead.
        const std::optional<FileEntry> opened = store->db().fetchFile(folder, c.expected);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*store->pendingFileToOpen(), opened->id);
    }
}

// Both calls must land in the folder registered first. The second call also shows that a file made
// by the store itself counts as taken, since it moves on to number 2.
TEST_F(BoardStoreFiles, NewFileGoesIntoTheFirstOfTwoFolders) {
    const QString first = newFolder(QStringLiteral("first"));
    const QString second = newFolder(QStringLiteral("second"));
    auto store = loadedStore({first, second});

    QCoro::waitFor(store->createFile());
    QCoro::waitFor(store->createFile());

    EXPECT_TRUE(QFile::exists(first + QStringLiteral("/Untitled.md")));
    EXPECT_EQ(readFile(first + QStringLiteral("/Untitled 2.md")), "# Untitled 2\n\n");
    // Hidden files are listed too, so a leftover temporary file in the second folder would also
    // fail the test.
    EXPECT_EQ(QDir(second).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// New File as the window appears, before the board has loaded: the file
// opens once the load has put the indexer in place.
TEST_F(BoardStoreFiles, NewFileAskedForWhileTheBoardLoadsOpensOnceItHasLoaded) {
    const QString folder = newFolder(QStringLiteral("early"));
    BoardStore store(true, servicesWithWatcher());
    store.folderManager().registerFolder(folder);
    // A QCoro task starts running when it is called, not when it is awaited. The load is therefore
    // under way when createFile() is called on the next line, without the event loop having run in
    // between.
    QCoro::Task<void> loading = store.loadBoard();
    QCoro::Task<void> creating = store.createFile();

    // The creation is waited for first: it has to finish on the event loop alone, without anyone
    // waiting for the load on its behalf.
    QCoro::waitFor(std::move(creating));
    QCoro::waitFor(std::move(loading));

    EXPECT_EQ(toastText(store), QStringLiteral("Created Untitled.md"));
    const std::optional<FileEntry> created = store.db().fetchFile(folder, QStringLiteral("Untitled.md"));
    ASSERT_TRUE(created);
    EXPECT_EQ(store.pendingFileToOpen(), created->id);
    EXPECT_EQ(store.pendingSection(), AppSection::files);
}

// New File before the load has begun waits for it, whenever it comes; with
// a load that failed it says why rather than stopping without a word.
TEST_F(BoardStoreFiles, NewFileWaitsForTheFirstLoadAndSaysWhyItFailed) {
    const struct {
        const char* what;
        bool loadFails;
        bool askedBeforeTheLoad;
    } cases[] = {
        {"asked before the load begins", false, true},
        {"asked before a load that fails", true, true},
        {"asked after a load that failed", true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString folder = newFolder(QStringLiteral("waiting%1").arg(++n));
        BoardStore store(true, servicesWithWatcher());
        store.folderManager().registerFolder(folder);
        // With the table renamed, reading the cards fails with "no such table", which ends the
        // load with an error.
        if (c.loadFails)
            execute(store.db(), QStringLiteral("ALTER TABLE cards RENAME TO cards_elsewhere"));
        bool done = false;
        // The lambda captures nothing on purpose. Captures live in the lambda object, while
        // parameters are kept in the coroutine's own frame and stay valid across the co_await. The
        // store and the flag are passed by reference and pointer, so both must outlive the task.
        const auto create = [](BoardStore& on, bool* ended) -> QCoro::Task<void> {
            QCoro::Task<void> creating = on.createFile();
            co_await creating;
            *ended = true;
        };
        // Held outside the branches so that the task can begin before or after the load and still
        // be alive while the flag is polled.
        std::optional<QCoro::Task<void>> creating;
        if (c.askedBeforeTheLoad)
            creating.emplace(create(store, &done));
        QCoro::waitFor(store.loadBoard());
        if (!c.askedBeforeTheLoad) {
            // Replaces the toast left by the failed load. The failure text expected below can then
            // only come from createFile() telling the reason again.
            store.showToast(QStringLiteral("Something else"), ToastMessage::ToastType::info);
            creating.emplace(create(store, &done));
        }
        // Polling with a limit instead of waitFor() turns a creation that never ends into a failed
        // test rather than a hanging one.
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000)) << "New File still waits";
        if (c.loadFails) {
            EXPECT_TRUE(toastText(store).value_or(QString()).startsWith(
                QStringLiteral("Failed to load board: SQLite error 1: no such table")))
                << toastText(store).value_or(QString()).toStdString();
            EXPECT_EQ(store.toast()->type, ToastMessage::ToastType::error);
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Untitled.md")));
            EXPECT_FALSE(store.pendingFileToOpen());
        } else {
            EXPECT_EQ(toastText(store), QStringLiteral("Created Untitled.md"));
            const std::optional<FileEntry> created = store.db().fetchFile(folder, QStringLiteral("Untitled.md"));
            ASSERT_TRUE(created);
            EXPECT_EQ(store.pendingFileToOpen(), created->id);
        }
    }
}

// Three ways to fail, at three stages: before a folder is chosen, while writing and while
// indexing. Each ends in a toast with its own text, and none leaves a file pending to open.
TEST_F(BoardStoreFiles, NewFileFailuresAreErrorToasts) {
    {
        SCOPED_TRACE("no folder registered");
        auto store = loadedStore({});
        // The load has registered the default folder, so an empty registry has to be made by hand.
        // The loop walks a copy because unregisterFolder() changes the list it was taken from.
        const QList<RegisteredFolder> registered = store->folderManager().folders();
        for (const RegisteredFolder& folder : registered)
            store->folderManager().unregisterFolder(folder.path);
        QCoro::waitFor(store->createFile());
        EXPECT_EQ(toastText(*store), QStringLiteral("Add a folder first"));
        EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
        EXPECT_FALSE(store->pendingSection());
    }
    {
        SCOPED_TRACE("the folder is gone");
        SetUp();
        // The path is registered but never created on disk. The write has to fail and must not
        // bring the folder back, which the exists() check below confirms.
        const QString gone = sandboxRoot() + QStringLiteral("/gone");
        auto store = loadedStore({gone});
        QCoro::waitFor(store->createFile());
        EXPECT_EQ(toastText(*store).value_or(QString()).toStdString(),
                  ("Failed to create file: Couldn't write " + gone + "/Untitled.md: No such file or directory")
                      .toStdString());
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_FALSE(store->pendingFileToOpen());
    }
    {
        SCOPED_TRACE("indexing fails: the file stays, nothing opens");
        SetUp();
        const QString folder = newFolder(QStringLiteral("unindexable"));
        auto calls = std::make_shared<IndexingCalls>();
        // Indexing this folder now reports that it could not be read. The file is written before
        // it is indexed, so it stays on disk, while the steps that follow indexing, setting the
        // pending section and file, do not happen.
        calls->failing.insert(folder);
        BoardStoreServices services = quietServices();
        services.makeFolderIndexing = [calls](std::shared_ptr<DatabaseManager>) {
            return std::make_unique<FakeFolderIndexing>(calls);
        };
        auto store = loadedStore({folder}, services);
        QCoro::waitFor(store->createFile());
        EXPECT_EQ(toastText(*store), QStringLiteral("Failed to create file: The folder could not be read."));
        EXPECT_EQ(readFile(folder + QStringLiteral("/Untitled.md")), "# Untitled\n\n");
        EXPECT_FALSE(store->pendingFileToOpen());
        EXPECT_FALSE(store->pendingSection());
    }
}

// Opening needs the id that the index gives a file. With no indexer createFile() stops after the
// write: the file is there, but no toast appears and nothing is pending.
TEST_F(BoardStoreFiles, NewFileWithoutIndexerIsWrittenButNotOpened) {
    const QString folder = newFolder(QStringLiteral("plain"));
    auto store = loadedStore({folder}, quietServices());
    QCoro::waitFor(store->createFile());
    EXPECT_EQ(readFile(folder + QStringLiteral("/Untitled.md")), "# Untitled\n\n");
    EXPECT_FALSE(store->toast());
    EXPECT_FALSE(store->pendingFileToOpen());
    EXPECT_FALSE(store->pendingSection());
}

// ---- Adding a folder ----

TEST_F(BoardStoreFiles, AddFolderRegistersOnceAndIndexesAndWatchesEachTime) {
    const QString folder = newFolder(QStringLiteral("added"));
    auto calls = std::make_shared<IndexingCalls>();
    BoardStoreServices services = quietServices();
    services.makeFolderIndexing = [calls](std::shared_ptr<DatabaseManager>) {
        return std::make_unique<FakeFolderIndexing>(calls);
    };
    auto store = loadedStore({}, services); // the load registers the default folder
    const qsizetype before = store->folderManager().folders().size();

    store->addFolder(QString()); // a cancelled chooser
    EXPECT_EQ(store->folderManager().folders().size(), before);
    EXPECT_FALSE(store->pendingSection());
    EXPECT_TRUE(calls->indexedAsync.isEmpty());

    store->addFolder(folder);
    // Cleared so that the check further down shows the second addFolder() asking for the files
    // section itself, even though the folder was already registered.
    store->setPendingSection(std::nullopt);
    store->addFolder(folder + u'/'); // the same folder written differently

    ASSERT_EQ(store->folderManager().folders().size(), before + 1);
    EXPECT_EQ(store->folderManager().folders().last().path, folder);
    // The registry treats both spellings as one folder, but the indexer receives the path as it
    // was passed in, with the trailing slash. Adding a known folder again is thus a way to index
    // it anew.
    EXPECT_EQ(calls->indexedAsync, (QStringList{folder, folder + u'/'}));
    EXPECT_EQ(calls->watched, (QStringList{folder, folder + u'/'}));
    EXPECT_EQ(store->pendingSection(), AppSection::files);
    // Counts the path in the stored bytes, so a duplicate that reached Defaults would be found
    // even if the list in memory looked right.
    EXPECT_EQ(Defaults::standard().data(QString::fromLatin1(FolderManager::standardKey)).value_or(QByteArray()).count(
                  QFile::encodeName(folder)),
              1);

    // A change reported by the watcher, possibly from its thread, indexes again.
    calls->indexedAsync.clear();
    // Joining makes sure the report has been made before the check. The indexing itself is only
    // seen once waitUntil() lets the event loop run.
    std::thread([&] { calls->onChange.value(folder)(); }).join();
    EXPECT_TRUE(waitUntil([&] { return calls->indexedAsync == QStringList{folder}; }));
}

TEST_F(BoardStoreFiles, AddFolderWithoutIndexerStillRegistersAndShowsTheFiles) {
    const QString folder = newFolder(QStringLiteral("unwatched"));
    auto store = loadedStore({}, quietServices());
    store->addFolder(folder);
    // The load put the default folder in first, so the added one is expected at the end.
    EXPECT_EQ(store->folderManager().folders().last().path, folder);
    EXPECT_EQ(store->pendingSection(), AppSection::files);
}

// The standard services plug the vault's watcher in: an added folder is
// indexed, and a file written into it later reaches the index too.
TEST_F(BoardStoreFiles, AddedFolderIsIndexedAndWatchedByTheRealWatcher) {
    const QString folder = newFolder(QStringLiteral("live"));
    writeFile(folder + QStringLiteral("/first.md"), "# First\n");
    BoardStoreServices services = BoardStoreServices::standard();
    // With no server factory and no tool found, the outcome depends neither on a free port nor on
    // what is installed on the machine. The indexer is left as the standard services make it.
    services.makeMCPServer = {};
    services.findClaudeExecutable = [] { return std::nullopt; };
    BoardStore store(true, services);
    QCoro::waitFor(store.loadBoard());
    ASSERT_NE(dynamic_cast<FileWatcherIndexing*>(store.fileWatcher()), nullptr);

    store.addFolder(folder);
    EXPECT_TRUE(waitUntil([&] { return store.db().fetchFile(folder, QStringLiteral("first.md")).has_value(); }));
    EXPECT_EQ(store.db().fetchFile(folder, QStringLiteral("first.md"))->title, QStringLiteral("First"));
    EXPECT_TRUE(waitUntil([&] { return store.hasAnyFiles(); })); // through the observed reload

    // The subfolder "later" did not exist when the watch began, so this passes only if the watch
    // also covers directories that appear afterwards.
    writeFile(folder + QStringLiteral("/later/second.md"), "# Second\n");
    EXPECT_TRUE(waitUntil([&] { return store.db().fetchFile(folder, QStringLiteral("later/second.md")).has_value(); }));

    // A link made while the program runs counts as at start: under its
    // target's name, whether it stands at the top or in a subfolder.
    const QString outside = newFolder(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/Elsewhere.md"), "# Elsewhere\n");
    writeFile(outside + QStringLiteral("/Deeper.md"), "# Deeper\n");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Elsewhere.md"), folder + QStringLiteral("/link.md")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Deeper.md"), folder + QStringLiteral("/later/link.md")));
    // The index knows the links by their targets: "link.md" becomes "Elsewhere.md", and
    // "later/link.md" becomes "Deeper.md" without the subfolder in front. Each heading equals its
    // file's base name, so the title can be checked from the name alone.
    for (const QString& name : {QStringLiteral("Elsewhere.md"), QStringLiteral("Deeper.md")}) {
        EXPECT_TRUE(waitUntil([&] { return store.db().fetchFile(folder, name).has_value(); })) << name.toStdString();
        EXPECT_EQ(store.db().fetchFile(folder, name).value_or(FileEntry{}).title, QFileInfo(name).baseName());
    }
}

// The result of indexAddedFolder() is true when indexing ran through and false when it threw; the
// exception itself does not reach the caller.
TEST_F(BoardStoreFiles, IndexOfAnAddedFolderTellsWhetherItThrew) {
    const QString folder = newFolder(QStringLiteral("reported"));
    writeFile(folder + QStringLiteral("/a.md"), "# A\n");
    auto store = loadedStore({}, servicesWithWatcher());
    EXPECT_TRUE(QCoro::waitFor(store->indexAddedFolder(folder)));
    EXPECT_TRUE(store->db().fetchFile(folder, QStringLiteral("a.md")));

    execute(store->db(), QStringLiteral("DROP TABLE file_tags"));
    // The tag in the front matter gives the index something to store in the table just dropped,
    // which makes this pass fail.
    writeFile(folder + QStringLiteral("/b.md"), "---\ntags: [x]\n---\n# B\n");
    EXPECT_FALSE(QCoro::waitFor(store->indexAddedFolder(folder)));
}

// A task still waiting on an index can hold the indexer past the store:
// once the store has gone, nothing more is indexed through it.
TEST_F(BoardStoreFiles, AnIndexerHeldPastTheStoreIndexesNothing) {
    // Hands the store its indexer while the test keeps a share of it.
    class SharedIndexing : public FolderIndexing {
    public:
        explicit SharedIndexing(std::shared_ptr<FolderIndexing> inner) : m_inner(std::move(inner)) {}
        void indexFolderSync(const QString& path) override { m_inner->indexFolderSync(path); }
        QCoro::Task<void> indexFolderAsync(QString path) override { return m_inner->indexFolderAsync(std::move(path)); }
        void watchFolder(const QString& path, std::function<void()> onChange) override {
            m_inner->watchFolder(path, std::move(onChange));
        }
        // The test's share keeps the inner indexer alive after this wrapper is destroyed, so its
        // destructor cannot mark the end. This forwarded call is how the store tells it to stop.
        void stop() override { m_inner->stop(); }

    private:
        std::shared_ptr<FolderIndexing> m_inner;
    };
    // Shared between the factory lambda and the test. It also keeps the database alive, so the
    // index can still be queried once the store is gone.
    struct Held {
        std::shared_ptr<FolderIndexing> indexer;
        std::shared_ptr<DatabaseManager> db;
    };
    auto held = std::make_shared<Held>();
    BoardStoreServices services = quietServices();
    services.makeFolderIndexing = [held](std::shared_ptr<DatabaseManager> db) {
        held->db = db;
        held->indexer = std::make_shared<FileWatcherIndexing>(std::move(db));
        return std::make_unique<SharedIndexing>(held->indexer);
    };
    const QString folder = newFolder(QStringLiteral("held"));
    auto store = loadedStore({}, std::move(services));
    ASSERT_TRUE(held->indexer);
    writeFile(folder + QStringLiteral("/before.md"), "# Before\n");
    // Shows that the held indexer works while the store lives. Without this check, the missing
    // entry at the end could just as well come from a broken setup.
    held->indexer->indexFolderSync(folder);
    ASSERT_TRUE(held->db->fetchFile(folder, QStringLiteral("before.md")));

    store.reset();
    writeFile(folder + QStringLiteral("/after.md"), "# After\n");
    // Both the blocking and the asynchronous call must return quietly after the stop, neither
    // throwing nor writing to the database that is still open.
    held->indexer->indexFolderSync(folder);
    QCoro::waitFor(held->indexer->indexFolderAsync(folder));
    EXPECT_FALSE(held->db->fetchFile(folder, QStringLiteral("after.md")));
}

// ---- Linking a file to a card ----

class BoardStoreLinks : public ::testing::Test {
protected:
    void SetUp() override {
        // The source reads the member on every call, so a test moves time by changing it. It
        // captures the fixture, which is destroyed after each test, so TearDown() has to remove
        // it.
        Clock::setSourceForTesting([this] { return now; });
        QCoro::waitFor(store.loadBoard());
        column = columnId(store.columns(), QStringLiteral("This Week"));
        store.db().insertCard(makeCard(QStringLiteral("C1"), column));
        // The row goes straight into the index and no such file exists on disk; linking works on
        // the database alone.
        store.db().insertFileEntry(FileEntry{QStringLiteral("F1"), QStringLiteral("/notes"),
                                             QStringLiteral("plans/a.md"), QStringLiteral("A"), std::nullopt, 1, 1});
    }
    void TearDown() override { Clock::setSourceForTesting({}); }

    // Reads the link rows directly, past the store's published state, so that a second row or a
    // changed time cannot hide behind a reload still to come.
    QList<std::pair<double, qint64>> links() {
        return store.db().dbQueue().read([](db::Connection& conn) {
            QList<std::pair<double, qint64>> rows;
            for (const db::Row& row : conn.query(QStringLiteral("SELECT linkedAt, isSource FROM card_files")))
                rows << std::pair(row.real("linkedAt"), row.integer("isSource"));
            return rows;
        });
    }

    double now = 1'750'000'000;
    BoardStore store{true, quietServices()};
    QString column;
};

TEST_F(BoardStoreLinks, LinkingTwiceKeepsOneLinkAndRecordsTwoEvents) {
    store.linkFile(QStringLiteral("F1"), QStringLiteral("C1"), QStringLiteral("a.md"));
    now += 60;
    store.linkFile(QStringLiteral("F1"), QStringLiteral("C1"), QStringLiteral("a.md"));

    // The second call leaves the first row as it was: linkedAt stays at 1'750'000'000 and does not
    // move to 1'750'000'060. The history differs, as each call adds an event and the last one
    // carries the later time.
    EXPECT_EQ(links(), (QList<std::pair<double, qint64>>{{1'750'000'000, 0}}));
    const QList<CardEvent> events = store.db().fetchEvents(QStringLiteral("C1"));
    ASSERT_EQ(events.size(), 2);
    for (const CardEvent& event : events) {
        EXPECT_EQ(event.kind, CardEvent::Kind::fileLinked);
        EXPECT_EQ(event.actor, CardEvent::Actor::user);
        EXPECT_EQ(event.detail, QStringLiteral("a.md"));
    }
    EXPECT_EQ(events.last().createdAt, now);
    EXPECT_FALSE(store.toast());

    // Nothing is published by the call; the observed reload brings the link.
    EXPECT_TRUE(waitUntil([&] { return store.linkedFilesByCard().value(QStringLiteral("C1")).size() == 1; }));
    EXPECT_EQ(store.linkedCardsByFile().value(QStringLiteral("F1")).value(0).id, QStringLiteral("C1"));
}

// One call has a missing card, the other a missing file. The second names a card that exists, so
// its empty history shows that no event is kept when the link fails. The error goes to the caller
// and no toast is shown.
TEST_F(BoardStoreLinks, LinkToAMissingCardThrowsAndRecordsNothing) {
    EXPECT_ANY_THROW(store.linkFile(QStringLiteral("F1"), QStringLiteral("nope"), QStringLiteral("a.md")));
    EXPECT_ANY_THROW(store.linkFile(QStringLiteral("nofile"), QStringLiteral("C1"), QStringLiteral("a.md")));
    EXPECT_TRUE(links().isEmpty());
    EXPECT_TRUE(store.db().fetchEvents(QStringLiteral("nope")).isEmpty());
    EXPECT_TRUE(store.db().fetchEvents(QStringLiteral("C1")).isEmpty());
    EXPECT_FALSE(store.toast());
}
