#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

bool holdsCard(const BoardStore& store, const QString& cardId) {
    for (const QList<Card>& cards : store.cardsByColumn()) {
        for (const Card& card : cards) {
            if (card.id == cardId)
                return true;
        }
    }
    return false;
}

// A store on a real on-disk database, loaded, with every commit of the load
// settled.
class BoardStoreReload : public ::testing::Test {
protected:
    void SetUp() override { makeStore(quietServices()); }

    void makeStore(BoardStoreServices services) {
        store = std::make_unique<BoardStore>(false, std::move(services));
        QCoro::waitFor(store->loadBoard());
        settle();
        thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
    }

    // Lets pending announcements and reloads run out.
    static void settle() { spin(250); }

    std::unique_ptr<BoardStore> store;
    QString thisWeek;
};

// Once armed, the next reload reads, then waits at a gate before it
// returns; other reloads read at once.
struct GatedReader {
    QSemaphore hasRead;
    QSemaphore gate;
    std::atomic<bool> armed{false};
    std::atomic<bool> gatedReturned{false};

    BoardStoreServices services() {
        BoardStoreServices result = quietServices();
        result.readSnapshot = [this](const DatabaseManager& db, const std::optional<QString>& selected) {
            auto snapshot = ReloadSnapshot::read(db, selected);
            if (armed.exchange(false)) {
                hasRead.release();
                gate.acquire();
                gatedReturned = true;
            }
            return snapshot;
        };
        return result;
    }
};

// A loaded store on the gated reader, with the load's commits settled.
std::unique_ptr<BoardStore> loadedStore(GatedReader& reader) {
    auto store = std::make_unique<BoardStore>(false, reader.services());
    QCoro::waitFor(store->loadBoard());
    spin(250);
    return store;
}

} // namespace

TEST_F(BoardStoreReload, BurstOfCommitsCausesOneReload) {
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QElapsedTimer sinceLastCommit;
    for (int i = 0; i < 3; ++i) {
        store->db().insertCard(makeCard(QStringLiteral("C%1").arg(i), thisWeek, i));
        sinceLastCommit.start();
        spin(10);
    }
    ASSERT_TRUE(reloads.wait(1000));
    EXPECT_GE(sinceLastCommit.elapsed(), BoardStore::reloadDebounceMs - 5);
    settle();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(store->cardsByColumn().value(thisWeek).size(), 3);
    ASSERT_TRUE(store->findCard(QStringLiteral("C2")));
}

TEST_F(BoardStoreReload, WriteFromAnotherThreadReachesTheStore) {
    std::thread writer([db = store->sharedDb(), column = thisWeek] {
        db->insertCard(makeCard(QStringLiteral("FROM-WORKER"), column));
    });
    writer.join();
    EXPECT_TRUE(waitUntil([&] { return holdsCard(*store, QStringLiteral("FROM-WORKER")); }, 2000));
}

TEST_F(BoardStoreReload, FileTagWriteRaisesTheFileDataVersionOnce) {
    DatabaseManager& db = store->db();
    db.insertFileEntry(FileEntry{QStringLiteral("F1"), QStringLiteral("/notes"), QStringLiteral("plan.md"),
                                 QStringLiteral("Plan"), std::nullopt, 1, 1});
    const QString tag = db.findOrCreateTagIds({QStringLiteral("work")}).first();
    settle();
    EXPECT_TRUE(store->hasAnyFiles());
    const quint64 before = store->fileDataVersion();
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);

    db.addFileTag(QStringLiteral("F1"), tag);
    settle();
    EXPECT_EQ(store->fileDataVersion(), before + 1);
    EXPECT_EQ(reloads.count(), 1);

    // A write elsewhere leaves the version alone.
    db.insertCard(makeCard(QStringLiteral("A"), thisWeek));
    settle();
    EXPECT_EQ(store->fileDataVersion(), before + 1);
}

TEST_F(BoardStoreReload, ColumnEmptiedByAnotherWriterLosesItsEntry) {
    store->db().insertCard(makeCard(QStringLiteral("ONLY"), thisWeek));
    settle();
    ASSERT_EQ(store->cardsByColumn().value(thisWeek).size(), 1);
    store->setSelectedCardId(QStringLiteral("ONLY"));

    store->db().deleteCard(QStringLiteral("ONLY"));
    settle();
    EXPECT_FALSE(store->cardsByColumn().contains(thisWeek));
    EXPECT_FALSE(store->findCard(QStringLiteral("ONLY")));
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("ONLY")); // the selection stays
}

TEST_F(BoardStoreReload, FailedCardsReadLeavesTheBoardAsItWas) {
    store->db().insertCard(makeCard(QStringLiteral("KEPT"), thisWeek));
    settle();
    const auto before = store->cardsByColumn();
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QSignalSpy cardChanges(store.get(), &BoardStore::cardsByColumnChanged);

    execute(store->db(), QStringLiteral("ALTER TABLE cards RENAME TO cards_elsewhere"));
    QCoro::waitFor(store->reload());
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(cardChanges.count(), 0);
    EXPECT_TRUE(holdsCard(*store, QStringLiteral("KEPT")));
    EXPECT_EQ(store->columns().size(), 4);
}

TEST_F(BoardStoreReload, UnchangedBoardAnnouncesNothingButTheReload) {
    store->db().insertCard(makeCard(QStringLiteral("A"), thisWeek));
    QCoro::waitFor(store->reload());
    QSignalSpy cardChanges(store.get(), &BoardStore::cardsByColumnChanged);
    QSignalSpy columnChanges(store.get(), &BoardStore::columnsChanged);
    QSignalSpy overdueChanges(store.get(), &BoardStore::overdueCountChanged);
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QCoro::waitFor(store->reload());
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(columnChanges.count(), 0);
    EXPECT_EQ(cardChanges.count(), 0);
    EXPECT_EQ(overdueChanges.count(), 0);
}

// Two reloads overlap: the one that read first but finished last is dropped.
TEST(BoardStoreReloadOrder, OlderSnapshotNeverReplacesANewerOne) {
    GatedReader reader;
    auto store = loadedStore(reader);
    const QString column = columnId(store->columns(), QStringLiteral("This Week"));
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);

    reader.armed = true;
    store->reload(); // reads the board without the card, then waits
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    store->db().insertCard(makeCard(QStringLiteral("NEW"), column));
    ASSERT_TRUE(reloads.wait(2000)); // the reload of the observed commit
    ASSERT_TRUE(holdsCard(*store, QStringLiteral("NEW")));

    reader.gate.release();
    ASSERT_TRUE(waitUntil([&] { return reader.gatedReturned.load(); }));
    spin(200);
    EXPECT_TRUE(holdsCard(*store, QStringLiteral("NEW")));
    EXPECT_EQ(reloads.count(), 1);
}

TEST(BoardStoreReloadOrder, SelectionMadeWhileReadingKeepsItsHistory) {
    GatedReader reader;
    auto store = loadedStore(reader);
    const QString column = columnId(store->columns(), QStringLiteral("This Week"));
    store->db().insertCard(makeCard(QStringLiteral("FIRST"), column, 0));
    store->db().insertCard(makeCard(QStringLiteral("SECOND"), column, 1));
    spin(250);
    store->setSelectedCardId(QStringLiteral("FIRST"));

    reader.armed = true;
    store->reload(); // reads FIRST's history
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    store->setSelectedCardId(QStringLiteral("SECOND"));
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    reader.gate.release();
    ASSERT_TRUE(reloads.wait(2000));
    EXPECT_EQ(store->selectedCardActivityCache().keys(), QStringList{QStringLiteral("SECOND")});
    EXPECT_FALSE(store->selectedCardActivityCache().value(QStringLiteral("SECOND")).isEmpty());
}

TEST(BoardStoreReloadOrder, StoreReleasedWhileReadingEndsTheReloadQuietly) {
    GatedReader reader;
    auto store = loadedStore(reader);
    reader.armed = true;
    store->reload();
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    const std::weak_ptr<DatabaseManager> database = store->sharedDb();
    store.reset();
    EXPECT_FALSE(database.expired()) << "the read still uses the database";
    reader.gate.release();
    // The reload resumes, finds the store gone and lets the database go.
    EXPECT_TRUE(waitUntil([&] { return database.expired(); }, 2000));
}
