/*
 * Runs the sync queue and file share queries of DatabaseManager against the database the manager
 * holds. Tests write through the manager, then read back through it or with plain SQL on the same
 * database, so both the API result and the stored rows are checked. Each test builds its own
 * manager, and the clock source goes back to its default after each one.
 */
#include "BoardDatabaseFixture.h"
#include "QueryTestHelpers.h"

#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"

#include "db/SqlError.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// Fills the fields the tests don't vary. Leaving out syncedAt is what makes an event count as
// unsynced in the delete tests.
SyncEventRecord syncEvent(const QString& id, const QString& table, const QString& rowId,
                          std::optional<double> syncedAt = std::nullopt) {
    return SyncEventRecord{id, table, rowId, "update", "{}", false, 1, 2, syncedAt, 0, std::nullopt};
}

// The manage token is derived from the token, so comparing whole shares also shows that both
// tokens were replaced together.
FileShare share(const QString& relativePath, double sharedAt, double lastSyncedAt,
                const QString& token = "tok") {
    return FileShare{"/notes", relativePath, token, "manage-" + token, sharedAt, lastSyncedAt};
}

class SyncQueries : public ::testing::Test {
protected:
    // The clock source is set statically and outlives the fixture, so a pinned time would
    // otherwise leak into later tests.
    void TearDown() override { Clock::setSourceForTesting({}); }

    // Sorted by id, so expected lists must be alphabetical, not in insertion order.
    QStringList queuedIds() { return queryTexts(database, "SELECT id FROM sync_queue ORDER BY id"); }

    DatabaseManager manager{true};
    // Refers into the manager and must stay declared after it, because members are initialised in
    // declaration order.
    db::Database& database = manager.dbQueue();
};

} // namespace

TEST_F(SyncQueries, QueuedEventKeepsEveryField) {
    // One optional field is left null and the others are filled, so the round trip covers both
    // kinds.
    SyncEventRecord event{"E1", "cards", "C1", "insert", std::nullopt, true, 10.5, 11.25, 12, 3, "timeout"};
    manager.insertSyncEvent(event);
    const SyncEventRecord read = database.read([](db::Connection& conn) {
        return syncEventRecordFromRow(*conn.queryOne("SELECT * FROM sync_queue WHERE id = 'E1'"));
    });
    EXPECT_EQ(read.toJson(), event.toJson());
    // A repeated id is refused even for another row, and it doesn't overwrite the first event.
    EXPECT_THROW(manager.insertSyncEvent(syncEvent("E1", "cards", "C2")), db::SqlError);
    EXPECT_EQ(queuedIds(), QStringList{"E1"});
}

TEST_F(SyncQueries, DeletingUnsyncedEventsSparesSentRowsAndOtherTables) {
    manager.insertSyncEvent(syncEvent("waiting", "cards", "C1"));
    manager.insertSyncEvent(syncEvent("waiting2", "cards", "C2"));
    // This row and the next two each miss one condition for deletion: already synced, another
    // table, and a row id that isn't listed.
    manager.insertSyncEvent(syncEvent("sent", "cards", "C1", 99));
    manager.insertSyncEvent(syncEvent("column", "columns", "C1"));
    manager.insertSyncEvent(syncEvent("other", "cards", "C3"));

    // An empty id list deletes nothing; it doesn't mean every unsynced event of the table.
    manager.deleteUnsyncedEvents("cards", {});
    EXPECT_EQ(queuedIds().size(), 5);
    manager.deleteUnsyncedEvents("cards", {"C1", "C2", "C1"});
    EXPECT_EQ(queuedIds(), (QStringList{"column", "other", "sent"}));
}

TEST_F(SyncQueries, DeletingUnsyncedEventsBeyondTheParameterLimitTakesThemAll) {
    limitBoundParameters(database);
    QStringList rowIds;
    database.write([&](db::Connection& conn) {
        for (int i = 0; i < 1200; ++i) {
            rowIds << QString("R%1").arg(i);
            conn.execute("INSERT INTO sync_queue (id, tableName, rowId, operation, timestamp, createdAt) "
                         "VALUES (?, 'cards', ?, 'delete', 0, 0)",
                         {QString("E%1").arg(i), rowIds.last()});
        }
    });
    // Its row id is not in the list, so a delete that dropped the id condition would show up here.
    manager.insertSyncEvent(syncEvent("kept", "cards", "R-other"));
    manager.deleteUnsyncedEvents("cards", rowIds);
    EXPECT_EQ(queuedIds(), QStringList{"kept"});
}

TEST_F(SyncQueries, SharingAgainKeepsTheFirstShareTimeAndStoresWholeSeconds) {
    // The .9 tells cutting off from rounding: rounded, the times would end in 001.
    manager.upsertFileShare(share("a.md", 1'700'000'000.9, 1'700'000'000.9, "first"));
    EXPECT_EQ(manager.fetchFileShare("/notes", "a.md"), share("a.md", 1'700'000'000, 1'700'000'000, "first"));

    manager.upsertFileShare(share("a.md", 1'800'000'000, 1'800'000'050.5, "second"));
    EXPECT_EQ(manager.fetchFileShare("/notes", "a.md"),
              share("a.md", 1'700'000'000, 1'800'000'050, "second"));
    // The comparisons above would also pass for reals such as 1700000000.0, so the storage class
    // is checked as well.
    EXPECT_EQ(queryTexts(database, "SELECT typeof(shared_at) || typeof(last_synced_at) FROM file_shares"),
              QStringList{"integerinteger"});

    manager.upsertFileShare(share("b.md", 5, 6));
    EXPECT_EQ(manager.fetchAllFileShares().size(), 2);
    EXPECT_EQ(manager.fetchFileShare("/notes", "A.md"), std::nullopt); // paths compare exactly
    EXPECT_EQ(manager.fetchFileShare("/notes/", "a.md"), std::nullopt);

    manager.deleteFileShare("/notes", "a.md");
    manager.deleteFileShare("/notes", "a.md"); // a missing row is no error
    EXPECT_EQ(manager.fetchAllFileShares(), QList<FileShare>{share("b.md", 5, 6)});
}

TEST_F(SyncQueries, PruneTakesOnlyStaleSharesOfFilesThatAreGone) {
    const double now = 1'800'000'000.7;
    // Gives 1'799'395'200. With the fraction kept the cutoff would end in 200.7, and the share
    // at-cutoff.md would wrongly count as older.
    const double cutoff = 1'800'000'000 - 604'800; // the fraction of now - 7 days cut off
    Clock::setSourceForTesting([now] { return now; });
    // Only this path gets a file entry; the other shares stand for files that are gone.
    manager.insertFileEntry(FileEntry{"F", "/notes", "indexed.md", "indexed", std::nullopt, 0, 0});

    struct Case {
        const char* path;
        double lastSyncedAt;
        bool kept;
    };
    const Case cases[] = {
        {"indexed.md", 1000, true},     // the file is still indexed, however old
        {"at-cutoff.md", cutoff, true}, // not strictly older
        {"just-before.md", cutoff - 1, false},
        {"eight-days.md", now - 8 * 86400, false},
        {"recent.md", now - 3600, true},
    };
    for (const Case& c : cases)
        manager.upsertFileShare(share(c.path, 0, c.lastSyncedAt));

    manager.pruneStaleFileShares();
    for (const Case& c : cases)
        EXPECT_EQ(manager.fetchFileShare("/notes", c.path).has_value(), c.kept) << c.path;
}
