/*
 * Checks what BoardStore holds and has written once a board is loaded, and what its launch steps
 * do after that. The database, service hooks and folder registry are prepared first, because the
 * load reads them; the published columns, cards, flags and counts are then compared with the
 * stored rows. A load publishes the columns, then reads the cards, and only after that makes the
 * indexer and starts observing the database, so a failure midway leaves the later parts undone.
 * Indexing the registered folders and starting the local server are separate calls. Clock is fixed
 * by the fixture so that written times can be compared exactly.
 */
#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include "account/SyncPayloadCoder.h"
#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "platform/Clock.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>

#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// A quarter of a second has an exact binary form, so times can be compared with ==, and the
// fraction would reveal a time cut to whole seconds on its way through the database.
constexpr double kNow = 1'750'000'000.25;

class BoardStoreLoad : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSourceForTesting([] { return kNow; }); }
    // The clock source is global to the process, so a fixed time left in place would reach the
    // tests that follow.
    void TearDown() override { Clock::setSourceForTesting({}); }

    static void load(BoardStore& store) { QCoro::waitFor(store.loadBoard()); }
};

QStringList titles(const QList<Column>& columns) {
    QStringList result;
    for (const Column& column : columns)
        result << column.title;
    return result;
}

} // namespace

// The lowest column becomes the Inbox; its row is queued only while the
// engine exists and sync is on.
TEST_F(BoardStoreLoad, LowestColumnBecomesTheInbox) {
    enum class Engine { syncOn, syncOff, none };
    for (const Engine engineState : {Engine::syncOn, Engine::syncOff, Engine::none}) {
        SCOPED_TRACE(int(engineState));
        BoardStore store(true, quietServices());
        // The new board already has an Inbox. Making it an ordinary column leaves none of the
        // identified type, so the load has to choose one.
        execute(store.db(), QStringLiteral("UPDATE columns SET type = 'standard' WHERE type = 'identified'"));
        // Gives In Progress position 1, This Week 3, Done 4 and Inbox 5. The choice goes by
        // position and not by title: In Progress gets the type and keeps its name, while the
        // column called Inbox stays ordinary.
        execute(store.db(), QStringLiteral("UPDATE columns SET position = CASE title WHEN 'Inbox' THEN 5 "
                                           "WHEN 'This Week' THEN 3 WHEN 'In Progress' THEN 1 ELSE 4 END"));
        FakeSyncEngine engine(store.db());
        engine.enabled = engineState == Engine::syncOn;
        if (engineState != Engine::none)
            store.setSyncEngine(&engine);

        load(store);

        EXPECT_EQ(titles(store.columns()),
                  (QStringList{"In Progress", "This Week", "Done", "Inbox"}));
        const Column inbox = store.columns().first();
        EXPECT_EQ(inbox.type, ColumnType::identified);
        EXPECT_EQ(store.db().fetchColumns().first(), inbox); // written, not only published
        EXPECT_FALSE(store.toast());

        const QList<SyncEventRecord> rows = syncRows(store.db());
        if (engineState != Engine::syncOn) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        // The expected payload is encoded from the column after its change, so the queued row must
        // carry the new type and the fixed time, not the state before the load.
        expectSyncRow(rows.first(), QStringLiteral("columns"), QStringLiteral("update"), inbox.id,
                      SyncPayloadCoder::encodeColumnPayload(inbox, kNow), kNow);
    }
}

// The columns are deleted after the constructor has set up the board. The load must accept the
// empty board: it adds no columns, queues nothing for sync and reports no error.
TEST_F(BoardStoreLoad, BoardWithoutColumnsStaysWithoutInbox) {
    BoardStore store(true, quietServices());
    execute(store.db(), QStringLiteral("DELETE FROM columns"));
    FakeSyncEngine engine(store.db());
    store.setSyncEngine(&engine);
    load(store);
    EXPECT_TRUE(store.columns().isEmpty());
    EXPECT_TRUE(store.db().fetchColumns().isEmpty());
    EXPECT_TRUE(syncRows(store.db()).isEmpty());
    EXPECT_FALSE(store.toast());
}

TEST_F(BoardStoreLoad, EveryColumnHasAListAndEveryCardIsIndexed) {
    BoardStore store(true, quietServices());
    const QString thisWeek = columnId(store.db().fetchColumns(), QStringLiteral("This Week"));
    store.db().insertCard(makeCard(QStringLiteral("A"), thisWeek, 0));
    store.db().insertCard(makeCard(QStringLiteral("B"), thisWeek, 1));
    load(store);

    // Only This Week has cards, yet all four columns have an entry. Code that looks up a column's
    // list can count on the key being there, with an empty list for an empty column.
    EXPECT_EQ(store.cardsByColumn().size(), 4);
    for (const Column& column : store.columns())
        EXPECT_TRUE(store.cardsByColumn().contains(column.id)) << column.title.toStdString();
    const auto found = store.findCard(QStringLiteral("B"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->columnId, thisWeek);
    // The index is the card's place within its column's list, counted from 0, so the card at
    // position 1 is found at 1.
    EXPECT_EQ(found->index, 1);
    EXPECT_FALSE(store.findCard(QStringLiteral("missing")));
    EXPECT_EQ(store.allCards().size(), 2);
}

TEST_F(BoardStoreLoad, FailedCardsReadEndsTheLoad) {
    auto calls = std::make_shared<IndexingCalls>();
    BoardStoreServices services = quietServices();
    services.makeFolderIndexing = [calls](std::shared_ptr<DatabaseManager>) {
        return std::make_unique<FakeFolderIndexing>(calls);
    };
    BoardStore store(true, services);
    execute(store.db(), QStringLiteral("ALTER TABLE cards RENAME TO cards_elsewhere"));
    QSignalSpy reloads(&store, &BoardStore::reloadApplied);

    load(store);

    ASSERT_TRUE(toastText(store));
    EXPECT_TRUE(toastText(store)->startsWith(QStringLiteral("Failed to load board: SQLite error 1: no such table")))
        << toastText(store)->toStdString();
    // The columns were read and published before the cards failed, so they stay visible, while the
    // card lists remain empty without even a key per column.
    EXPECT_EQ(store.columns().size(), 4);
    EXPECT_TRUE(store.cardsByColumn().isEmpty());
    EXPECT_EQ(store.fileWatcher(), nullptr);
    // Nothing observes the database after a failed load.
    store.db().insertColumn(Column{QStringLiteral("X"), QStringLiteral("Later"), 9, ColumnType::standard, kNow});
    // Runs the event loop for a while, so that a reload set off by the new column would have time
    // to arrive and be counted.
    spin(200);
    EXPECT_EQ(reloads.count(), 0);
}

TEST_F(BoardStoreLoad, IntegrationFlagsFollowTheToolAndTheToken) {
    std::optional<QString> claude = QStringLiteral("/opt/tools/claude");
    bool token = true;
    BoardStoreServices services = quietServices();
    // Both hooks capture by reference, so changing the local variables changes the next answer.
    // The variables are declared before the store and therefore outlive it.
    services.findClaudeExecutable = [&] { return claude; };
    services.granolaTokenStored = [&] { return token; };
    BoardStore store(true, services);
    load(store);
    EXPECT_EQ(store.claudePath(), claude);
    EXPECT_TRUE(store.claudeAvailable());
    EXPECT_TRUE(store.granolaConnected());

    claude.reset();
    token = false;
    QCoro::waitFor(store.refreshIntegrations());
    EXPECT_FALSE(store.claudePath());
    EXPECT_FALSE(store.claudeAvailable());
    EXPECT_FALSE(store.granolaConnected());

    // The spies are attached after the values have changed. The refresh that follows finds the
    // same answers, so neither signal may fire.
    QSignalSpy available(&store, &BoardStore::claudeAvailableChanged);
    QSignalSpy connected(&store, &BoardStore::granolaConnectedChanged);
    QCoro::waitFor(store.refreshIntegrations());
    EXPECT_EQ(available.count() + connected.count(), 0);
}

TEST_F(BoardStoreLoad, LoadTidiesTagsAndSharesAndMakesTheNotesFolder) {
    BoardStore store(false, quietServices());
    DatabaseManager& db = store.db();
    const QString thisWeek = columnId(db.fetchColumns(), QStringLiteral("This Week"));
    db.insertCard(makeCard(QStringLiteral("A"), thisWeek));
    const QStringList tags = db.findOrCreateTagIds({QStringLiteral("used"), QStringLiteral("unused")});
    db.dbQueue().write([&](db::Connection& conn) {
        // Only the first tag is tied to a card. The second belongs to nothing, which is what makes
        // the load remove it.
        conn.execute(QStringLiteral("INSERT INTO card_tags (cardId, tagId, position) VALUES ('A', ?, 0)"), {tags[0]});
    });
    // 604800 seconds are seven days, and the extra ten put this share just past that age. It is
    // dropped by the load, while the one from a minute ago stays.
    const double weekAgo = kNow - 604800 - 10;
    db.upsertFileShare(FileShare{"/notes", "gone.md", "t1", "m1", weekAgo, weekAgo});
    db.upsertFileShare(FileShare{"/notes", "recent.md", "t2", "m2", kNow - 60, kNow - 60});

    load(store);

    // All names are joined into one string, so a tag that survived by mistake would make the text
    // differ from plain "used".
    EXPECT_EQ(db.dbQueue().read([](db::Connection& conn) {
        return conn.queryOne(QStringLiteral("SELECT group_concat(name) AS names FROM tags"))->text("names");
    }),
              QStringLiteral("used"));
    ASSERT_EQ(store.fileShares().size(), 1);
    EXPECT_TRUE(store.fileShares().contains(FileSharePath{"/notes", "recent.md"}));
    // No folder was registered beforehand, so the load registers the default one and also creates
    // it on disk.
    ASSERT_EQ(store.folderManager().folders().size(), 1);
    EXPECT_EQ(store.folderManager().folders().first().path, FolderManager::defaultFolderPath());
    EXPECT_TRUE(QFileInfo(FolderManager::defaultFolderPath()).isDir());
}

TEST_F(BoardStoreLoad, OverdueCountLeavesOutTodayDoneAndUnreadableDates) {
    BoardStore store(true, quietServices());
    const QString thisWeek = columnId(store.db().fetchColumns(), QStringLiteral("This Week"));
    // Asked from the counter itself, so the due dates below are relative to the very day the store
    // compares them with.
    const QDate today = OverdueCounter::currentDay();
    // Only "yesterday" and "long ago" count, which gives 2. The date written as 31/01/2001 lies in
    // the past too, but it is not in ISO form and is skipped rather than treated as overdue.
    const struct {
        const char* id;
        std::optional<QString> due;
        bool done;
    } cards[] = {
        {"yesterday", today.addDays(-1).toString(Qt::ISODate), false},
        {"long ago", QStringLiteral("2001-01-31"), false},
        {"today", today.toString(Qt::ISODate), false},
        {"done", today.addDays(-3).toString(Qt::ISODate), true},
        {"unreadable", QStringLiteral("31/01/2001"), false},
        {"none", std::nullopt, false},
    };
    qint64 position = 0;
    for (const auto& c : cards) {
        Card card = makeCard(QString::fromLatin1(c.id), thisWeek, position++);
        card.dueDate = c.due;
        card.isDone = c.done;
        store.db().insertCard(card);
    }
    load(store);
    EXPECT_EQ(store.overdueCount(), 2);
}

TEST(OverdueCounter, AnswersAreKeptForOneDay) {
    const QHash<QString, QList<Card>> board{{QStringLiteral("col"), [] {
                                                  Card card = makeCard(QStringLiteral("A"), QStringLiteral("col"));
                                                  card.dueDate = QStringLiteral("2026-03-05");
                                                  return QList<Card>{card};
                                              }()}};
    OverdueCounter counter;
    // A card due on 5 March is not overdue on that day. The second call asks the same again, so it
    // can be answered from what the first one kept.
    EXPECT_EQ(counter.count(board, QDate(2026, 3, 5)), 0);
    EXPECT_EQ(counter.count(board, QDate(2026, 3, 5)), 0);
    // Past midnight the cached "not overdue" is forgotten.
    EXPECT_EQ(counter.count(board, QDate(2026, 3, 6)), 1);
}

// Launch indexing goes on past a folder that fails, then watches every
// folder; a change re-indexes that folder without blocking.
TEST_F(BoardStoreLoad, RegisteredFoldersAreIndexedThenWatched) {
    const QString first = QDir::home().filePath(QStringLiteral("first"));
    const QString second = QDir::home().filePath(QStringLiteral("second"));
    auto calls = std::make_shared<IndexingCalls>();
    // The folder that fails is the first one, so the second is reached only if the loop goes on
    // after the error.
    calls->failing.insert(first);
    BoardStoreServices services = quietServices();
    services.makeFolderIndexing = [calls](std::shared_ptr<DatabaseManager> db) {
        EXPECT_TRUE(db);
        return std::make_unique<FakeFolderIndexing>(calls);
    };
    BoardStore store(true, services);
    store.folderManager().registerFolder(first);
    store.folderManager().registerFolder(second);
    load(store);
    ASSERT_NE(store.fileWatcher(), nullptr);

    testing::internal::CaptureStdout();
    store.indexRegisteredFolders();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls->indexedSync, (QStringList{first, second}));
    // The folder that could not be indexed is watched as well, so a later change in it can still
    // bring its files into the index.
    EXPECT_EQ(calls->watched, (QStringList{first, second}));
    EXPECT_NE(output.find(("[Files] Failed to index " + first + ": The folder could not be read.").toStdString()),
              std::string::npos)
        << output;

    // The watcher reports from its own thread.
    std::thread watcherThread(calls->onChange.value(second));
    // After the join the callback has run to its end. The event loop has not run since, so the
    // empty list checked next does not depend on timing; the indexing happens when waitUntil()
    // lets the main thread work.
    watcherThread.join();
    EXPECT_TRUE(calls->indexedAsync.isEmpty()); // not on the watcher's thread
    ASSERT_TRUE(waitUntil([&] { return !calls->indexedAsync.isEmpty(); }));
    EXPECT_EQ(calls->indexedAsync, QStringList{second});
}

TEST_F(BoardStoreLoad, LocalServerStartsOnceAndAFailedStartLeavesNone) {
    // Holds a port open for the whole test, so a server told to use it cannot start. Port 0 in the
    // other case lets the system pick a free one.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    for (const quint16 port : {quint16(0), taken.serverPort()}) {
        SCOPED_TRACE(port);
        int made = 0;
        BoardStoreServices services = quietServices();
        services.makeMCPServer = [&](DatabaseManager& db, FolderManager& folders) {
            // Counts how often the store asks for a server: once when the first start worked,
            // because the second call then finds it running.
            ++made;
            return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port);
        };
        BoardStore store(true, services);
        testing::internal::CaptureStdout();
        store.startMCPServer();
        store.startMCPServer();
        const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
        if (port == 0) {
            ASSERT_NE(store.mcpServer(), nullptr);
            EXPECT_EQ(made, 1);
            EXPECT_TRUE(store.mcpServer()->isRunning());
            EXPECT_EQ(output.count(QStringLiteral("[MCP] Local server started on port ") +
                                   QString::number(store.mcpServer()->actualPort()) + '\n'),
                      1)
                << output.toStdString();
        } else {
            EXPECT_EQ(store.mcpServer(), nullptr);
            EXPECT_EQ(made, 2); // nothing kept, so the second call tries again
            EXPECT_EQ(output.count(QStringLiteral("[MCP] Failed to start server: ")), 2) << output.toStdString();
        }
    }
}

// The vault's own watcher behind the store: the launch index fills the file
// index, and a file added later is indexed through the watch.
TEST_F(BoardStoreLoad, FileWatcherIndexesAndFollowsARegisteredFolder) {
    Clock::setSourceForTesting({});
    const QString folder = QDir::home().filePath(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A failed ASSERT_TRUE returns from the function it stands in, here the lambda and not the
    // test, which is also why the lambda returns nothing. The file is closed when the lambda ends,
    // so its text is on disk before the next step.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("plan.md"), "# Plan\n");

    BoardStoreServices services = quietServices();
    // Only the indexer comes from the standard services; the others stay quiet.
    services.makeFolderIndexing = BoardStoreServices::standard().makeFolderIndexing;
    BoardStore store(false, services);
    store.folderManager().registerFolder(folder);
    load(store);
    store.indexRegisteredFolders();
    // Launch indexing blocks until it is done, so the row can be checked at once. The store's own
    // hasAnyFiles() follows later, through the observed database, and needs the wait.
    EXPECT_EQ(store.db().fetchFiles(folder).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return store.hasAnyFiles(); }, 2000));

    write(QStringLiteral("todo.md"), "# Todo\n");
    EXPECT_TRUE(waitUntil([&] { return store.db().fetchFiles(folder).size() == 2; }, 5000));
}
