/*
 * Checks what the store passes on to sync: the rows its enqueue calls write to sync_queue, and the
 * calls a bound session leads it to make on its engine. The first fixture freezes the clock and
 * compares queued rows with payloads encoded at that same time. The second one counts stop and
 * snapshot calls on a fake engine while a session's settings change. The last test puts a real
 * SyncEngine behind the adapter, re-queues 4000 cards while a timer edits them on the GUI thread,
 * and then compares the queue with the database.
 */
#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include "account/FakeKeychain.h"
#include "account/SyncEngine.h"
#include "account/SyncPayloadCoder.h"
#include "account/UserSession.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/SyncEngineAdapter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>

using namespace vantle;
using namespace vantle::test;

namespace {

// The half second is exact in a double, so times can be compared without rounding.
constexpr double kSyncNow = 1'750'000'000.5;

// A row as the test expects it: table, operation, row id and payload.
struct ExpectedRow {
    QString table;
    QString operation;
    QString rowId;
    // Empty for deletions and for a card that can't be encoded.
    std::optional<QString> payload;
};

// Encodes the whole expected card at the frozen time, so a difference in any encoded field shows
// up as a different payload.
ExpectedRow cardRow(const QString& operation, const Card& card) {
    return {QStringLiteral("cards"), operation, card.id, SyncPayloadCoder::encodeCardPayload(card, kSyncNow)};
}

ExpectedRow columnRow(const QString& operation, const Column& column) {
    return {QStringLiteral("columns"), operation, column.id, SyncPayloadCoder::encodeColumnPayload(column, kSyncNow)};
}

// Rows must come in the expected order, since they are compared index by index. The size check
// ends this helper early, which keeps the loop from reading past the shorter list; the calling
// test still goes on.
void expectRows(const QList<SyncEventRecord>& rows, const QList<ExpectedRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    QSet<QString> ids;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const SyncEventRecord& row = rows[i];
        expectSyncRow(row, expected[i].table, expected[i].operation, expected[i].rowId, expected[i].payload, kSyncNow);
        ids.insert(row.id);
    }
    EXPECT_EQ(ids.size(), rows.size()); // a new id for every row
}

class BoardStoreSync : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the store is built, so that whatever reads the clock from here on gets the
        // fixed time.
        Clock::setSourceForTesting([] { return kSyncNow; });
        store = std::make_unique<BoardStore>(true, quietServices());
        engine = std::make_unique<FakeSyncEngine>(store->db());
        store->setSyncEngine(engine.get());
        const QList<Column> columns = store->db().fetchColumns();
        // The indexes rely on a new database having at least four columns in this order. The third
        // one, at index 2, is not used.
        inbox = columns[0];
        thisWeek = columns[1];
        done = columns[3];
        // These cards are never inserted into the database: the enqueue calls take the card
        // itself, so the tests can queue states that were not stored.
        first = makeCard(QStringLiteral("A"), thisWeek.id, 0);
        second = makeCard(QStringLiteral("B"), thisWeek.id, 1);
    }
    // The source is shared by the whole process, so without this the frozen time would leak into
    // later tests.
    void TearDown() override { Clock::setSourceForTesting({}); }

    std::unique_ptr<BoardStore> store;
    // Declared after the store and therefore destroyed before it, as it was built on the store's
    // database.
    std::unique_ptr<FakeSyncEngine> engine;
    Column inbox, thisWeek, done;
    Card first, second;
};

} // namespace

// Each kind of row the store's writes queue, applied the way its operation
// applies it, with every field of the rows; nothing while sync is off.
TEST_F(BoardStoreSync, EveryKindOfRowHasItsFields) {
    const QString insert = QStringLiteral("insert");
    const QString update = QStringLiteral("update");
    Column madeInbox = thisWeek;
    madeInbox.type = ColumnType::identified;
    Card granola = first;
    granola.source = CardSource::granola;
    granola.sourceMeetingTitle = QStringLiteral("Weekly sync");
    Card edited = first;
    edited.title = QStringLiteral("Edited");
    edited.isDone = true;
    // A move changes two cards here: A goes to the done column, and B closes the gap it leaves,
    // from position 1 to 0.
    Card movedFirst = second, movedSecond = first;
    movedFirst.position = 0;
    movedSecond.columnId = done.id;
    movedSecond.isDone = true;
    const Column added{QStringLiteral("NEWCOL"), QStringLiteral("Later"), 4, ColumnType::standard, kSyncNow};
    Column renamed = thisWeek;
    renamed.title = QStringLiteral("Now");
    Card rescued = first;
    rescued.columnId = inbox.id;
    // The new column takes position 1 and the one that held it moves to 2, so a reorder queues a
    // row for both.
    Column reorderedA = thisWeek, reorderedB = added;
    reorderedA.position = 2;
    reorderedB.position = 1;

    struct Kind {
        const char* name;
        // Runs twice for each kind, first with sync off and then with it on, so it must not depend
        // on an earlier run.
        std::function<void()> apply;
        QList<ExpectedRow> rows;
    };
    const QList<Kind> kinds{
        {"inbox set-up", [&] { store->enqueueColumnSync(update, madeInbox); }, {columnRow(update, madeInbox)}},
        {"add card", [&] { store->enqueueCardSync(insert, granola); }, {cardRow(insert, granola)}},
        {"meeting merge", [&] { store->enqueueCardSync(update, granola); }, {cardRow(update, granola)}},
        {"card update", [&] { store->enqueueCardSync(update, edited); }, {cardRow(update, edited)}},
        {"delete card",
         [&] { store->enqueueSyncDeletion(QStringLiteral("cards"), first.id); },
         {{QStringLiteral("cards"), QStringLiteral("delete"), first.id, std::nullopt}}},
        {"move card",
         [&] { BoardStore::enqueueCardUpdates({movedFirst, movedSecond}, store->syncEngine()); },
         {cardRow(update, movedFirst), cardRow(update, movedSecond)}},
        {"add column", [&] { store->enqueueColumnSync(insert, added); }, {columnRow(insert, added)}},
        {"rename column", [&] { store->enqueueColumnSync(update, renamed); }, {columnRow(update, renamed)}},
        {"cards of a deleted column",
         [&] {
             store->enqueueCardSync(update, rescued);
             store->enqueueCardSync(update, second);
         },
         {cardRow(update, rescued), cardRow(update, second)}},
        {"delete column",
         [&] { store->enqueueSyncDeletion(QStringLiteral("columns"), added.id); },
         {{QStringLiteral("columns"), QStringLiteral("delete"), added.id, std::nullopt}}},
        {"reorder columns",
         [&] {
             store->enqueueColumnSync(update, reorderedB);
             store->enqueueColumnSync(update, reorderedA);
         },
         {columnRow(update, reorderedB), columnRow(update, reorderedA)}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The off pass comes first, while the queue is empty, so any row found after it was queued
        // in spite of the setting.
        engine->enabled = false;
        kind.apply();
        EXPECT_TRUE(syncRows(store->db()).isEmpty());

        engine->enabled = true;
        kind.apply();
        expectRows(syncRows(store->db()), kind.rows);
        // Emptied for the next kind, whose rows are compared with the whole queue.
        execute(store->db(), QStringLiteral("DELETE FROM sync_queue"));
    }
}

TEST_F(BoardStoreSync, WithoutAnEngineNothingIsQueuedOrPrinted) {
    store->setSyncEngine(nullptr);
    // A failed insert prints to standard output, so silence here shows that the calls stopped
    // before trying one.
    testing::internal::CaptureStdout();
    store->enqueueCardSync(QStringLiteral("insert"), first);
    store->enqueueSyncDeletion(QStringLiteral("cards"), first.id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(syncRows(store->db()).isEmpty());

    // The store holds the engine weakly: once it is gone, so is the reference.
    store->setSyncEngine(engine.get());
    engine.reset();
    EXPECT_EQ(store->syncEngine(), nullptr);
    store->enqueueCardSync(QStringLiteral("insert"), first);
    EXPECT_TRUE(syncRows(store->db()).isEmpty());
}

TEST_F(BoardStoreSync, CardThatCannotBeEncodedIsQueuedWithoutPayload) {
    Card broken = first;
    // JSON has no way to write NaN, so this card has no payload. The row is queued all the same
    // and still names the card and the operation.
    broken.createdAt = std::nan("");
    store->enqueueCardSync(QStringLiteral("update"), broken);
    expectRows(syncRows(store->db()), {{QStringLiteral("cards"), QStringLiteral("update"), first.id, std::nullopt}});
}

TEST_F(BoardStoreSync, FailedInsertIsOnlyPrinted) {
    // With the table renamed, each insert fails with a known message. Two calls must give two
    // lines: the first failure doesn't stop the second attempt.
    execute(store->db(), QStringLiteral("ALTER TABLE sync_queue RENAME TO sync_queue_elsewhere"));
    testing::internal::CaptureStdout();
    store->enqueueCardSync(QStringLiteral("insert"), first);
    store->enqueueColumnSync(QStringLiteral("update"), thisWeek);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "[sync] enqueue failed: SQLite error 1: no such table: sync_queue\n"
                      "[sync] enqueue failed: SQLite error 1: no such table: sync_queue\n");
    // A failure to queue stays out of the user's sight.
    EXPECT_FALSE(store->toast());
}

// ---- Session binding ----

class SessionBinding : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<BoardStore>(true, quietServices());
        engine = std::make_unique<FakeSyncEngine>(store->db());
        store->setSyncEngine(engine.get());
    }

    // Sets the flag explicitly, so a test doesn't depend on what the shared defaults hold. This
    // happens before the store observes the session and so isn't a change the store sees.
    std::unique_ptr<UserSession> makeSession(bool syncEnabled) {
        auto session = std::make_unique<UserSession>(KeychainStore(keychain), Defaults::standard());
        session->setSyncEnabled(syncEnabled);
        return session;
    }

    FakeKeychain keychain;
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<FakeSyncEngine> engine;
};

TEST_F(SessionBinding, BindingWithSyncOnStopsTheEngineOnce) {
    for (const bool syncOn : {true, false}) {
        SCOPED_TRACE(syncOn);
        // The framework has run this once already. Calling it again gives each pass a new store
        // and an engine whose counters start at zero.
        SetUp();
        auto session = makeSession(syncOn);
        store->observeSession(*session);
        store->observeSession(*session); // a second binding adds nothing
        // Lets calls that were put off to the event loop arrive before the counts are read.
        spin(20);
        EXPECT_EQ(engine->stopCalls, syncOn ? 1 : 0);
        EXPECT_EQ(engine->snapshotCalls, 0);

        // Adds exactly one stop in either direction. With sync on at first that makes 1 + 1 = 2; a
        // doubled subscription would make 3.
        session->setSyncEnabled(!syncOn);
        EXPECT_EQ(engine->stopCalls, syncOn ? 2 : 1) << "one subscription, not two";
    }
}

TEST_F(SessionBinding, OnlyRealChangesOfSyncEnabledStopTheEngine) {
    auto session = makeSession(false);
    store->observeSession(*session);
    // Starts from false. Setting false again gives no stop, true gives the first, true again none,
    // false the second, and the last false none.
    const struct {
        bool value;
        int stopsAfter;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const auto& step : steps) {
        session->setSyncEnabled(step.value);
        spin(5);
        EXPECT_EQ(engine->stopCalls, step.stopsAfter) << "after setting " << step.value;
    }
    EXPECT_EQ(engine->snapshotCalls, 0);
}

// Either direction of cloud access queues everything again, with sync on or
// off; a new user id touches nothing.
TEST_F(SessionBinding, CloudAccessChangeRequeuesTheBoard) {
    auto session = makeSession(false);
    // Read rather than assumed, so the test works from either starting value.
    const bool initial = session->cloudAccessEnabled();
    store->observeSession(*session);

    session->setCloudAccessEnabled(initial);
    // Checked without running the event loop, as are the counts after it: the engine is called
    // within the setter.
    EXPECT_EQ(engine->snapshotCalls, 0);
    session->setCloudAccessEnabled(!initial);
    EXPECT_EQ(engine->snapshotCalls, 1);
    session->setSyncEnabled(true);
    session->setCloudAccessEnabled(initial);
    EXPECT_EQ(engine->snapshotCalls, 2);

    // Turning sync on above may have added stops, so the count is taken afresh before the user id
    // changes.
    const int stops = engine->stopCalls;
    session->setUserId(QStringLiteral("user-2"));
    session->setUserId(std::nullopt);
    spin(5);
    EXPECT_EQ(engine->snapshotCalls, 2);
    EXPECT_EQ(engine->stopCalls, stops);
}

TEST_F(SessionBinding, ChangesWithoutAnEngineDoNothing) {
    auto session = makeSession(true);
    // Only the store lets go of the engine; the fixture keeps it alive, so its counters would
    // still show a stray call.
    store->setSyncEngine(nullptr);
    store->observeSession(*session);
    session->setSyncEnabled(false);
    session->setCloudAccessEnabled(!session->cloudAccessEnabled());
    EXPECT_EQ(engine->stopCalls + engine->snapshotCalls, 0);
}

// Switching cloud access re-queues the whole board off the GUI thread, in
// short transactions: the window's own database work (here a read at every
// tick of a 1 ms timer) waits for one batch at most, never for the whole
// board; and every card edited meanwhile ends with a newest queued row that
// carries its edit.
TEST(CloudAccessSwitch, RequeuesABigBoardOffTheGuiThreadInShortTransactions) {
    constexpr int cardCount = 4000;
    constexpr int stretch = 200; // the board's stretches edited at each tick
    auto store = std::make_unique<BoardStore>(true, quietServices());
    const QList<Column> columns = store->db().fetchColumns();
    store->db().dbQueue().write([&](db::Connection&) {
        // Spreads the cards over the second to fourth columns. Cards 0, 1 and 2 go to columns 1, 2
        // and 3 at position 0, and card 3 goes to column 1 at position 1.
        for (int i = 0; i < cardCount; ++i)
            store->db().insertCard(makeCard(QStringLiteral("Card %1").arg(i), columns[1 + i % 3].id, i / 3));
    });
    // The cards went straight into the database. The store has to read them before allCards can
    // list them and updateCard can find them.
    QCoro::waitFor(store->reload());
    FakeKeychain keychain;
    UserSession session(KeychainStore(keychain), Defaults::standard());
    session.setSyncEnabled(true);
    SyncEngine engine(store->sharedDb(), SyncHTTPClient{QString()}, session);
    store->setSyncEngine(new SyncEngineAdapter(engine));
    store->observeSession(session);
    QStringList ids;
    for (const Card& card : store->allCards())
        ids.append(card.id);
    ASSERT_EQ(ids.size(), cardCount);

    // The worker's holds of the lock.
    std::atomic_int holdsOffGui{0};
    QThread* const gui = QThread::currentThread();
    store->db().dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration) {
        if (QThread::currentThread() != gui)
            ++holdsOffGui;
    });
    // Counts rows not yet sent by distinct id, since a card edited during the re-queue has more
    // than one row.
    const auto unsentRowIds = [&](const char* table) {
        return store->db().dbQueue().read([&](db::Connection& conn) {
            return conn.queryOne(QStringLiteral("SELECT COUNT(DISTINCT rowId) AS n FROM sync_queue "
                                                "WHERE syncedAt IS NULL AND tableName = ?"),
                                 {QString::fromLatin1(table)})
                ->integer(u"n");
        });
    };
    // The longest the GUI thread stood still: between two ticks, or in one
    // tick's read. Each of the first ticks also edits one card in every
    // stretch of the board, never one card twice (a later edit would mend a
    // lost one), so edits meet the batches while they are written.
    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    QSet<QString> edited;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Taken before this tick does any work, so it measures only the wait since the previous
        // tick ended.
        longestStall = std::max(longestStall, sinceTick.nsecsElapsed());
        QElapsedTimer reading;
        // The read is timed by itself because this is where the GUI thread would wait behind a
        // batch that holds the database.
        reading.start();
        (void)store->db().fetchColumns();
        longestStall = std::max(longestStall, reading.nsecsElapsed());
        if (++ticks <= stretch) {
            for (int start = 0; start < cardCount; start += stretch) {
                // With 4000 cards in stretches of 200, each tick edits 20 cards: the first tick
                // takes 0, 200 and so on to 3800, the 200th takes 199, 399 and so on to 3999.
                const QString id = ids[start + ticks - 1];
                edited.insert(id);
                store->updateCard(id, [&](Card& card) { card.title = QStringLiteral("Edit %1").arg(ticks); });
            }
        }
        // Restarted at the end, so the time spent on the edits isn't counted as a stall.
        sinceTick.restart();
    });

    QElapsedTimer took;
    took.start();
    // Started before the switch, so time spent inside the setter counts towards the first gap.
    sinceTick.start();
    ticker.start();
    session.setCloudAccessEnabled(!session.cloudAccessEnabled());
    // The column rows serve as the sign that the re-queue is done. The cards are counted right
    // after without another wait, so the columns must not be queued before the last cards.
    ASSERT_TRUE(waitUntil([&] { return unsentRowIds("columns") == columns.size(); }, 120000));
    ticker.stop();
    const qint64 tookNs = took.nsecsElapsed();
    // The probe refers to local variables and must be removed before they go out of scope.
    store->db().dbQueue().setLockHoldProbe({});

    EXPECT_EQ(unsentRowIds("cards"), cardCount);
    // The limit is relative, so it holds on slow and fast machines alike: a re-queue of 400 ms
    // allows a stall of less than 100 ms.
    EXPECT_LT(longestStall * 4, tookNs) << "the GUI thread stood still " << longestStall / 1e6 << " ms of a "
                                        << tookNs / 1e6 << " ms re-queue";
    EXPECT_GE(holdsOffGui.load(), 10) << "the rows went in a few long writes";

    // Each edit is its card's newest queued state, whichever came first.
    ASSERT_GE(edited.size(), 10) << "too few edits met the re-queue";
    QHash<QString, SyncEventRecord> newest;
    for (const SyncEventRecord& row : syncRows(store->db())) {
        // A later row replaces an earlier one of the same card, so this relies on syncRows giving
        // the oldest first.
        if (row.tableName == QStringLiteral("cards") && !row.syncedAt)
            newest.insert(row.rowId, row);
    }
    int stale = 0;
    for (const QString& id : edited) {
        // A card with no unsent row gives an empty record here, whose title reads as empty, so it
        // is counted as stale too.
        const SyncEventRecord row = newest.value(id);
        const QString queued = QJsonDocument::fromJson(row.payload.value_or(QString()).toUtf8())
                                   .object()
                                   .value("title")
                                   .toString();
        if (queued != store->db().fetchCard(id)->title)
            ++stale;
    }
    EXPECT_EQ(stale, 0) << "cards whose newest queued row lost their edit, of " << edited.size() << " edited";
}
