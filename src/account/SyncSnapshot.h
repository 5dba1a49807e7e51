#pragma once

#include <QString>

#include <functional>

namespace vantle {

class DatabaseManager;

// The re-queue of the whole board: every card, then every column, gets one
// unsent "update" row in place of its unsent rows. Written in short batches,
// each one transaction that reads its cards, deletes their unsent rows and
// queues their new ones, so the database lock is never held for long and an
// edit made meanwhile is either read by the batch or queued after it. Runs
// on any thread; blocks while it works.
class SyncSnapshot {
public:
    // Cards per transaction: a few milliseconds of work, and one commit
    // (whose sync to disk can cost as much again).
    static constexpr qsizetype kBatchSize = 50;

    // `stamp` is the one time every row carries. `stopRequested` is asked
    // between batches; when it says yes the rest is left undone. A failed
    // batch is undone and throws; the batches before it stay, so each card
    // and column keeps either its old unsent rows or its one new row.
    static void write(DatabaseManager& db, double stamp, const std::function<bool()>& stopRequested = {});
};

} // namespace vantle
