// Switching cloud access on a 10,000-card board: the store hands the switch
// to the sync engine, which re-queues every card and column on a worker
// thread in short transactions. Beside it, in the same run and on the same
// database file, the whole re-queue done in one transaction on the calling
// thread (the plain way, and what the window used to wait for). A 1 ms timer
// on the GUI thread, reading the columns at each tick as a window would,
// measures the longest stall of that thread during each.

#include "../common/BenchSupport.h"

#include "account/SyncEngine.h"
#include "account/SyncHTTPClient.h"
#include "account/SyncPayloadCoder.h"
#include "account/UserSession.h"
#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/Uuid.h"
#include "store/BoardStore.h"
#include "store/SyncEngineAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vantle;

namespace {

constexpr int kCards = 10'000;
constexpr int kColumns = 6;
constexpr int kTags = 200;
constexpr int kSlices = 6;

// A keyring that holds nothing and answers at once.
class EmptyKeychain : public Keychain {
public:
    QCoro::Task<ReadResult> read(QString, QString) override { co_return ReadResult{}; }
    QCoro::Task<qint32> write(QString, QString, QByteArray) override { co_return Success; }
    QCoro::Task<qint32> remove(QString, QString) override { co_return ItemNotFound; }
};

void populate(DatabaseManager& manager) {
    manager.dbQueue().write([](db::Connection& conn) {
        QStringList columnIds;
        for (const db::Row& row : conn.query(QStringLiteral("SELECT id FROM columns ORDER BY position")))
            columnIds << row.text("id");
        for (int i = columnIds.size(); i < kColumns; ++i) {
            columnIds << QStringLiteral("COLUMN-%1").arg(i);
            conn.execute(QStringLiteral("INSERT INTO columns (id, title, position, createdAt, type) "
                                        "VALUES (?, ?, ?, ?, 'standard')"),
                         {columnIds.last(), QStringLiteral("Project %1").arg(i), i, 1.7e9});
        }
        for (int i = 0; i < kTags; ++i) {
            conn.execute(
                QStringLiteral("INSERT INTO tags (id, name, color, createdAt) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("TAG-%1").arg(i), QStringLiteral("tag %1").arg(i), "#60a5fa", 1.7e9});
        }
        QList<int> perColumn(kColumns, 0);
        for (int i = 0; i < kCards; ++i) {
            const int column = 1 + i % (kColumns - 1);
            const QString id = QStringLiteral("CARD-%1").arg(i, 5, 10, QLatin1Char('0'));
            conn.execute(
                QStringLiteral(
                    "INSERT INTO cards (id, columnId, title, description, position, source, priority, "
                    "dueDate, cardType, isDone, createdAt, updatedAt) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'task', ?, ?, ?)"),
                {id, columnIds[column], QStringLiteral("Card %1: follow up on the quarterly plan").arg(i),
                 i % 4 ? db::SqlValue() : db::SqlValue("A few words of description."), perColumn[column]++,
                 i % 3 ? "manual" : "granola", i % 2 ? db::SqlValue("high") : db::SqlValue(),
                 i % 5 ? db::SqlValue() : db::SqlValue("2026-03-05"), i % 7 == 0, 1.7e9 + i, 1.7e9 + i});
            for (int k = 0; k < 2; ++k) {
                conn.execute(
                    QStringLiteral("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
                    {id, QStringLiteral("TAG-%1").arg((i + k * 7) % kTags), k});
            }
        }
    });
}

// The whole re-queue in one transaction on the calling thread.
void requeueInOneTransaction(DatabaseManager& manager) {
    manager.dbQueue().write([&](db::Connection& conn) {
        const QList<Card> cards = manager.fetchAllCards();
        const QList<Column> columns = manager.fetchColumns();
        QStringList cardIds, columnIds;
        for (const Card& card : cards)
            cardIds << card.id;
        for (const Column& column : columns)
            columnIds << column.id;
        manager.deleteUnsyncedEvents(QStringLiteral("cards"), cardIds);
        manager.deleteUnsyncedEvents(QStringLiteral("columns"), columnIds);
        const double now = Clock::now();
        for (const Card& card : cards)
            insertSyncEventRecord(conn, SyncEventRecord{newUuidString(), QStringLiteral("cards"), card.id,
                                                        QStringLiteral("update"),
                                                        SyncPayloadCoder::encodeCardPayload(card), false, now,
                                                        now, std::nullopt, 0, std::nullopt});
        for (const Column& column : columns)
            insertSyncEventRecord(conn, SyncEventRecord{newUuidString(), QStringLiteral("columns"), column.id,
                                                        QStringLiteral("update"),
                                                        SyncPayloadCoder::encodeColumnPayload(column), false,
                                                        now, now, std::nullopt, 0, std::nullopt});
    });
}

// Rows of the queue not yet sent, and the oldest time among them.
std::pair<qint64, double> unsent(DatabaseManager& manager) {
    return manager.dbQueue().read([](db::Connection& conn) {
        const auto row = conn.queryOne(QStringLiteral(
            "SELECT COUNT(*) AS n, MIN(timestamp) AS t FROM sync_queue WHERE syncedAt IS NULL"));
        return std::pair{row->integer(u"n"), row->real(u"t")};
    });
}

// The longest the GUI thread went without a turn (a read of the columns at
// each tick of a 1 ms timer) while `work` runs the event loop, in ms.
template <typename F> double longestStallMs(DatabaseManager& manager, F&& work) {
    return bench::longestStallMs(std::forward<F>(work), [&] { (void)manager.fetchColumns(); });
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "sync_snapshot_bench: no temporary folder\n");
        return 1;
    }
    bench::useTemporaryHome(dir.path());
    QCoreApplication app(argc, argv);

    try {
        BoardStore store(false, BoardStoreServices{});
        populate(store.db());
        QCoro::waitFor(store.reload());
        EmptyKeychain keychain;
        UserSession session(KeychainStore(keychain), Defaults::standard());
        SyncEngine engine(store.sharedDb(), SyncHTTPClient{QString()}, session);
        store.setSyncEngine(new SyncEngineAdapter(engine));
        store.observeSession(session);
        const qint64 rows = kCards + store.columns().size();

        bench::Timing timing; // one transaction against the switch, in ms
        std::vector<double> switchStalls, plainStalls, idleStalls, workerHolds;
        for (int slice = 0; slice < kSlices; ++slice) {
            double plain = 0, switched = 0;
            const auto plainRequeue = [&] {
                plainStalls.push_back(longestStallMs(store.db(), [&] {
                    plain = bench::seconds([&] { requeueInOneTransaction(store.db()); }) * 1e3;
                }));
            };
            const auto switchCloudAccess = [&] {
                const double before = Clock::now();
                // The worker's holds of the lock (the probe runs with it held).
                QThread* const gui = QThread::currentThread();
                store.db().dbQueue().setLockHoldProbe([&](std::chrono::steady_clock::duration held) {
                    if (QThread::currentThread() != gui)
                        workerHolds.push_back(std::chrono::duration<double, std::milli>(held).count());
                });
                switchStalls.push_back(longestStallMs(store.db(), [&] {
                    switched = bench::seconds([&] {
                                   session.setCloudAccessEnabled(!session.cloudAccessEnabled());
                                   // Until every row is this re-queue's.
                                   QEventLoop waiting;
                                   QTimer poll;
                                   QObject::connect(&poll, &QTimer::timeout, [&] {
                                       const auto [count, oldest] = unsent(store.db());
                                       if (count == rows && oldest >= before)
                                           waiting.quit();
                                   });
                                   poll.start(2);
                                   waiting.exec();
                               }) *
                               1e3;
                }));
                store.db().dbQueue().setLockHoldProbe({});
            };
            if (slice % 2 == 0) {
                plainRequeue();
                switchCloudAccess();
            } else {
                switchCloudAccess();
                plainRequeue();
            }
            // The same wait with nothing to do: what the machine's scheduling
            // and disk alone cost the GUI thread.
            idleStalls.push_back(longestStallMs(store.db(), [&] {
                QEventLoop idle;
                QTimer::singleShot(int(switched), &idle, &QEventLoop::quit);
                idle.exec();
            }));
            timing.add(plain, switched);
        }
        // Each run leaves one unsent row per card and column.
        if (unsent(store.db()).first != rows) {
            std::fprintf(stderr, "sync_snapshot_bench: the queue holds %lld rows, not %lld\n",
                         qlonglong(unsent(store.db()).first), qlonglong(rows));
            return 1;
        }

        std::printf("sync_snapshot_bench: %d cards in %d columns, two tags each, on-disk file\n", kCards,
                    kColumns);
        std::printf("sync_snapshot_bench switch (worker, short batches) / one transaction   %.2f  (goal <= "
                    "8x: many short "
                    "commits; median of %d alternating slices)\n",
                    timing.ratio(), kSlices);
        std::printf("sync_snapshot_bench               one transaction %8.2f ms  switch %8.2f ms  per run\n",
                    timing.raw / kSlices, timing.layer / kSlices);
        const double switchStall = bench::median(switchStalls), plainStall = bench::median(plainStalls);
        const double worstSwitchStall = *std::max_element(switchStalls.begin(), switchStalls.end());
        std::printf(
            "sync_snapshot_bench longest GUI-thread stall: switch %.2f ms (worst slice %.2f ms; goal < 50 "
            "ms), one transaction on the GUI thread %.2f ms  stall ratio %.3f; idle event loop %.2f ms\n",
            switchStall, worstSwitchStall, plainStall, switchStall / plainStall, bench::median(idleStalls));
        std::printf(
            "sync_snapshot_bench worker's holds of the database lock: %zu, median %.2f ms, longest %.2f ms\n",
            workerHolds.size() / kSlices, bench::median(workerHolds),
            *std::max_element(workerHolds.begin(), workerHolds.end()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sync_snapshot_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
