// The board store's reload of a 10,000-card board (snapshot read on a worker
// thread, compared with the board shown, applied on the GUI thread) against a
// plain read of the same rows on the calling thread, in the same run and on
// the same database file. A 1 ms timer on the GUI thread measures the longest
// stall of that thread during each reload, beside the stall the plain read
// would cause there.

#include "../common/BenchSupport.h"

#include "store/BoardStore.h"

#include "model/DatabaseManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantle;

namespace {

constexpr int kCards = 10'000;
constexpr int kColumns = 6;
constexpr int kTags = 200;
constexpr int kFiles = 1'000;
constexpr int kSlices = 12;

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
            conn.execute(QStringLiteral("INSERT INTO tags (id, name, color, createdAt) VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("TAG-%1").arg(i), QStringLiteral("tag %1").arg(i), "#60a5fa", 1.7e9});
        }
        for (int i = 0; i < kFiles; ++i) {
            conn.execute(QStringLiteral("INSERT INTO file_index (id, folderPath, relativePath, title, lastModified, "
                                        "createdAt) VALUES (?, ?, ?, ?, ?, ?)"),
                         {QStringLiteral("FILE-%1").arg(i), "/home/user/Documents/vantle",
                          QStringLiteral("notes/file-%1.md").arg(i), QStringLiteral("File %1").arg(i), 1.7e9, 1.7e9});
        }
        QList<int> perColumn(kColumns, 0);
        for (int i = 0; i < kCards; ++i) {
            // Cards go to the standard columns, never the Inbox (column 0).
            const int column = 1 + i % (kColumns - 1);
            const QString id = QStringLiteral("CARD-%1").arg(i, 5, 10, QLatin1Char('0'));
            conn.execute(
                QStringLiteral("INSERT INTO cards (id, columnId, title, description, position, source, priority, "
                               "dueDate, cardType, isDone, createdAt, updatedAt) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'task', ?, ?, ?)"),
                {id, columnIds[column], QStringLiteral("Card %1: follow up on the quarterly plan").arg(i),
                 i % 4 ? db::SqlValue() : db::SqlValue("A few words of description."), perColumn[column]++,
                 i % 3 ? "manual" : "granola", i % 2 ? db::SqlValue("high") : db::SqlValue(),
                 i % 5 ? db::SqlValue() : db::SqlValue("2026-03-05"), i % 7 == 0, 1.7e9 + i, 1.7e9 + i});
            for (int k = 0; k < 2; ++k) {
                conn.execute(QStringLiteral("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
                             {id, QStringLiteral("TAG-%1").arg((i + k * 7) % kTags), k});
            }
            if (i % 5 == 0) {
                conn.execute(QStringLiteral("INSERT INTO card_files (cardId, fileId, linkedAt, isSource) "
                                            "VALUES (?, ?, ?, ?)"),
                             {id, QStringLiteral("FILE-%1").arg(i % kFiles), 1.7e9, i % 10 == 0});
            }
        }
    });
}

template <typename F>
double ms(F&& f) {
    return bench::seconds(std::forward<F>(f)) * 1e3;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "store_reload_bench: no temporary folder\n");
        return 1;
    }
    // The store keeps its database, defaults and notes in the home folders.
    bench::useTemporaryHome(dir.path());
    QCoreApplication app(argc, argv);

    try {
        BoardStore store(false, BoardStoreServices{});
        populate(store.db());
        QCoro::waitFor(store.reload()); // the first reload fills the board
        if (store.allCards().size() != kCards) {
            std::fprintf(stderr, "store_reload_bench: the store shows %lld cards, not %d\n",
                         qlonglong(store.allCards().size()), kCards);
            return 1;
        }

        bench::Timing timing; // plain read against reload, in ms
        std::vector<double> reloadStalls, readStalls, idleStalls;
        double workerReadTotal = 0;
        for (int slice = 0; slice < kSlices; ++slice) {
            // Another writer changes one card, so every reload has a change to find.
            store.db().dbQueue().write([slice](db::Connection& conn) {
                conn.execute(QStringLiteral("UPDATE cards SET title = ? WHERE id = 'CARD-00042'"),
                             {QStringLiteral("Renamed %1").arg(slice)});
            });
            double read = 0, reload = 0;
            const auto plainRead = [&] {
                readStalls.push_back(bench::longestStallMs([&] {
                    std::optional<ReloadSnapshot> snapshot;
                    read = ms([&] { snapshot = ReloadSnapshot::read(store.db(), std::nullopt); });
                    if (!snapshot)
                        throw std::runtime_error("the plain read failed");
                }));
            };
            const auto storeReload = [&] {
                reloadStalls.push_back(bench::longestStallMs([&] { reload = ms([&] { QCoro::waitFor(store.reload()); }); }));
            };
            // Alternate which side goes first.
            if (slice % 2 == 0) {
                plainRead();
                storeReload();
            } else {
                storeReload();
                plainRead();
            }
            // The plain read on a pool thread: what reading off the GUI thread costs by itself.
            workerReadTotal += ms([&] {
                QtConcurrent::run([&] { return ReloadSnapshot::read(store.db(), std::nullopt).has_value(); })
                    .waitForFinished();
            });
            // The same wait with nothing to do: what the machine's scheduling alone costs.
            idleStalls.push_back(bench::longestStallMs([&] {
                QEventLoop idle;
                QTimer::singleShot(int(reload), &idle, &QEventLoop::quit);
                idle.exec();
            }));
            timing.add(read, reload);
        }
        if (store.findCard(QStringLiteral("CARD-00042"))->card.title != QStringLiteral("Renamed %1").arg(kSlices - 1)) {
            std::fprintf(stderr, "store_reload_bench: the last change did not reach the store\n");
            return 1;
        }

        std::printf("store_reload_bench: %d cards in %d columns, two tags each, %d file links, on-disk file\n", kCards,
                    kColumns, kCards / 5);
        std::printf("store_reload_bench reload (read, diff, apply) / plain read   %.2f  (goal <= 1.5x; median of %d "
                    "alternating slices)\n",
                    timing.ratio(), kSlices);
        std::printf("store_reload_bench                    plain read %7.2f ms  reload %7.2f ms  per run  (plain "
                    "read on a pool thread %7.2f ms)\n",
                    timing.raw / kSlices, timing.layer / kSlices, workerReadTotal / kSlices);
        const double reloadStall = bench::median(reloadStalls), readStall = bench::median(readStalls);
        std::printf("store_reload_bench longest GUI-thread stall: reload %.2f ms, plain read on the GUI thread "
                    "%.2f ms  stall ratio %.2f  (goal <= 0.25x: the read stays off the GUI thread); idle event "
                    "loop %.2f ms\n",
                    reloadStall, readStall, reloadStall / readStall, bench::median(idleStalls));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_reload_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
