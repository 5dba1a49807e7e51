/*
 * Exercises a store's own state: its starting values, the life of a toast, the cached history of
 * the selected card, file commands, and the choice between the on-disk and the in-memory database.
 * Toasts end on timers and history arrives from another thread, so the cases poll with waitUntil,
 * or let the event loop run with spin before they check that nothing more happened. Cases that
 * need columns load the board first; the others work on a store that was only constructed.
 */
#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

using namespace vantle;
using namespace vantle::test;

namespace {

// Runs an event loop until the load coroutine has finished, so the caller can use the loaded
// columns on its next line.
void runLoad(BoardStore& store) { QCoro::waitFor(store.loadBoard()); }

} // namespace

TEST(BoardStoreState, FreshStoreHoldsTheInitialValues) {
    BoardStore store(true, quietServices());
    EXPECT_TRUE(store.claudeAvailable());
    EXPECT_FALSE(store.claudePath());
    EXPECT_FALSE(store.granolaConnected());
    EXPECT_EQ(store.activeSection(), AppSection::board);
    // The database already has its columns at this point, but the store's own list stays empty
    // until a load copies them.
    EXPECT_TRUE(store.columns().isEmpty());
    EXPECT_TRUE(store.cardsByColumn().isEmpty());
    EXPECT_TRUE(store.fileShares().isEmpty());
    EXPECT_EQ(store.overdueCount(), 0);
    EXPECT_FALSE(store.toast());
    EXPECT_EQ(store.mcpServer(), nullptr);
    EXPECT_EQ(store.fileWatcher(), nullptr);
}

// The first timer clears a toast that shows its text, whichever showing it
// was started for.
TEST(BoardStoreState, SameToastTextShownTwiceGoesWithTheFirstTimer) {
    BoardStore store(true, quietServices());
    QElapsedTimer clock;
    clock.start();
    store.showToast(QStringLiteral("Saved"), ToastMessage::ToastType::success);
    // The id is copied now because the second showing replaces the toast it belongs to.
    const QUuid first = store.toast()->id;
    // A toast lasts about 3000 ms. Showing the second one at 1000 ms puts the two timers' ends
    // about 1000 ms apart, at 3000 and 4000.
    spin(1000);
    store.showToast(QStringLiteral("Saved"), ToastMessage::ToastType::success);
    EXPECT_NE(store.toast()->id, first); // a new toast, not the old one kept
    ASSERT_TRUE(waitUntil([&] { return !store.toast(); }, 5000));
    const qint64 cleared = clock.elapsed();
    // The lower bound leaves 10 ms for timer rounding. The upper one, 3800, lies below the 4000 ms
    // at which the second showing's own timer would end.
    EXPECT_GE(cleared, 2990);
    EXPECT_LT(cleared, 3800) << "the second showing outlived the first timer";
}

TEST(BoardStoreState, AnotherToastTextKeepsItsOwnTimer) {
    BoardStore store(true, quietServices());
    QElapsedTimer clock;
    clock.start();
    store.showToast(QStringLiteral("Saved"), ToastMessage::ToastType::success);
    spin(1000);
    store.showToast(QStringLiteral("Couldn't save card: disk full"), ToastMessage::ToastType::error);
    // The clock now stands near 3500 ms: the first timer ended at 3000, and the second toast's
    // runs until about 4000.
    spin(2500); // past the first timer
    EXPECT_EQ(toastText(store), QStringLiteral("Couldn't save card: disk full"));
    EXPECT_EQ(store.toast()->type, ToastMessage::ToastType::error);
    ASSERT_TRUE(waitUntil([&] { return !store.toast(); }, 3000));
    // Shown at 1000 ms and kept for 3000, less the same 10 ms of tolerance.
    EXPECT_GE(clock.elapsed(), 3990);
}

TEST(BoardStoreState, SelectionReadsTheCardsHistoryOnce) {
    BoardStore store(true, quietServices());
    runLoad(store);
    const QString column = columnId(store.columns(), QStringLiteral("This Week"));
    // Written straight to the database after the load, so the board's lists don't have this card.
    // Selecting it by id must work all the same.
    store.db().insertCard(makeCard(QStringLiteral("C1"), column));
    store.db().insertCardEvent(QStringLiteral("C1"), CardEvent::Kind::moved, CardEvent::Actor::user,
                               QStringLiteral("This Week"), 1'700'000'100);

    // The spy is in place before the selection so that a change announced during the call is
    // counted too.
    QSignalSpy cacheChanges(&store, &BoardStore::selectedCardActivityCacheChanged);
    store.setSelectedCardId(QStringLiteral("C1"));
    // A read that ends before the selection returns is announced within it.
    ASSERT_TRUE(!cacheChanges.isEmpty() || cacheChanges.wait(20000)) << "the history was never read";
    // The cache holds the selected card alone, not every card looked at so far.
    ASSERT_EQ(store.selectedCardActivityCache().keys(), QStringList{QStringLiteral("C1")});
    const QList<CardEvent> history = store.selectedCardActivityCache().value(QStringLiteral("C1"));
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.last().kind, CardEvent::Kind::moved);

    // Selecting the selected card again must not start another read. The 100 ms give a wrongly
    // started one time to announce itself.
    store.setSelectedCardId(QStringLiteral("C1"));
    spin(100);
    EXPECT_EQ(cacheChanges.count(), 1);

    // Clearing the selection empties the cache within the call, which counts as the second change.
    store.setSelectedCardId(std::nullopt);
    EXPECT_TRUE(store.selectedCardActivityCache().isEmpty());
    EXPECT_EQ(cacheChanges.count(), 2);
}

// The history is read elsewhere: a selection never waits for the database
// (here held by a long write), and the card's old history is gone at once.
// Of two selections in a row, only the second one's history is shown.
TEST(BoardStoreState, SelectionNeverWaitsForTheHistory) {
    BoardStore store(true, quietServices());
    runLoad(store);
    const QString column = columnId(store.columns(), QStringLiteral("This Week"));
    for (const QString& id : {QStringLiteral("C1"), QStringLiteral("C2")}) {
        store.db().insertCard(makeCard(id, column));
        // The event's detail is the card's own id, so the last check can tell whose history was
        // read.
        store.db().insertCardEvent(id, CardEvent::Kind::moved, CardEvent::Actor::claude, id, 1'700'000'100);
    }
    // C1's history has to be in the cache first, or the later check that it is gone at once would
    // prove nothing.
    store.setSelectedCardId(QStringLiteral("C1"));
    ASSERT_TRUE(waitUntil([&] { return store.selectedCardActivityCache().contains(QStringLiteral("C1")); }));

    QSemaphore holding;
    QFuture<void> writer = QtConcurrent::run([&] {
        store.db().dbQueue().write([&](db::Connection&) {
            // Released from inside the write, so the test goes on only when the database is really
            // held.
            holding.release();
            QThread::msleep(600);
        });
    });
    ASSERT_TRUE(holding.tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    store.setSelectedCardId(QStringLiteral("C2"));
    store.setSelectedCardId(QStringLiteral("C1"));
    // Half of the 600 ms hold: a selection that waited for the writer would take about twice this
    // limit.
    EXPECT_LT(clock.elapsed(), 300) << "the selection waited for the database";
    EXPECT_TRUE(store.selectedCardActivityCache().isEmpty()) << "the card before showed its history";
    // The writer uses local variables by reference and must end before they do.
    writer.waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !store.selectedCardActivityCache().isEmpty(); }));
    // Time for a late result of the C2 read to arrive. If it were kept, the keys below would
    // differ.
    spin(200);
    EXPECT_EQ(store.selectedCardActivityCache().keys(), QStringList{QStringLiteral("C1")});
    EXPECT_EQ(store.selectedCardActivityCache().value(QStringLiteral("C1")).last().detail,
              QStringLiteral("C1"));
}

TEST(BoardStoreState, UnreadableHistoryGivesTheSelectedCardAnEmptyList) {
    BoardStore store(true, quietServices());
    // Without the table the read fails. The cache still gets an entry for C1, which is how a
    // finished read differs from one still under way.
    execute(store.db(), QStringLiteral("DROP TABLE card_events"));
    store.setSelectedCardId(QStringLiteral("C1"));
    ASSERT_TRUE(waitUntil([&] { return store.selectedCardActivityCache().contains(QStringLiteral("C1")); }));
    EXPECT_TRUE(store.selectedCardActivityCache().value(QStringLiteral("C1")).isEmpty());
}

TEST(BoardStoreState, FileCommandsOfTheSameKindStillDiffer) {
    BoardStore store(true, quietServices());
    QSignalSpy commands(&store, &BoardStore::pendingFileCommandChanged);
    store.issueFileCommand(BoardStore::FileCommand::Kind::trash);
    // Copied before the second command takes its place.
    const auto first = store.pendingFileCommand();
    store.issueFileCommand(BoardStore::FileCommand::Kind::trash);
    EXPECT_EQ(commands.count(), 2);
    ASSERT_TRUE(first && store.pendingFileCommand());
    // Two trash commands in a row compare unequal, so the second counts as a change as well.
    EXPECT_NE(*first, *store.pendingFileCommand());
}

// An on-disk database that cannot be opened leaves the board in memory, and
// the load says so.
TEST(BoardStoreOpening, FallbackToMemoryTellsTheUserWhy) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
        QString expectedToast;
    };
    const QString path = DatabaseManager::databasePath();
    const QList<Case> cases{
        {"garbage file",
         [](const QString& file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             // These bytes lack the header every SQLite file starts with, so the file can be
             // opened but isn't a database.
             out.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("The local database appears to be corrupt. Quit vantle and remove %1, then relaunch.")
             .arg(path)},
        {"folder in place of the file", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); },
         QStringLiteral("Failed to load board: SQLite error 14: unable to open database file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent folder must exist before the garbage file can be written into it.
        QDir().mkpath(QFileInfo(path).path());
        c.damage(path);

        std::unique_ptr<BoardStore> store = BoardStore::openWithFallback(quietServices());
        runLoad(*store);
        EXPECT_EQ(toastText(*store), c.expectedToast);
        EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
        // The in-memory board still works.
        EXPECT_EQ(store->columns().size(), 4);
        // The store goes before the path is cleaned up, so nothing it has open is in the way.
        store.reset();

        // Each case leaves a different thing at the path, and it must be gone before the next case
        // or test opens a database there. The casts give both branches the type void.
        QFileInfo(path).isDir() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
    }
}

TEST(BoardStoreOpening, HealthyDatabaseOpensOnDiskWithoutNotice) {
    std::unique_ptr<BoardStore> store = BoardStore::openWithFallback(quietServices());
    runLoad(*store);
    EXPECT_FALSE(store->toast());
    // The file on disk, together with the absent toast, shows that the store did not fall back to
    // memory.
    EXPECT_TRUE(QFileInfo::exists(DatabaseManager::databasePath()));
}
