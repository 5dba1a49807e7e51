/*
 * Rebuilds the unsent sync queue from what the database holds now. The ids are listed first; the
 * cards are then written in batches and the columns in one last transaction. In each transaction
 * the records are read again, their unsent rows deleted and new rows inserted.
 */
#include "SyncSnapshot.h"

#include "SyncPayloadCoder.h"

#include "model/DatabaseManager.h"
#include "model/SyncEventRecordRow.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {
const QString kSnapshotCardsTable = QStringLiteral("cards");
const QString kSnapshotColumnsTable = QStringLiteral("columns");
const QString kSnapshotUpdate = QStringLiteral("update");

// The stamp fills both time fields, so the rows of one snapshot share one time.
SyncEventRecord snapshotUpdateRow(const QString& table, const QString& rowId, const QString& payload,
                                  double stamp) {
    return SyncEventRecord{newUuidString(), table,        rowId, kSnapshotUpdate, payload, false, stamp,
                           stamp,           std::nullopt, 0,     std::nullopt};
}

template <typename Record> QStringList snapshotIdsOf(const QList<Record>& records) {
    QStringList ids;
    ids.reserve(records.size());
    for (const Record& record : records)
        ids.append(record.id);
    return ids;
}

// One batch's rows in place of the unsent rows of its records.
template <typename Record, typename Encode>
void requeueBatch(db::Connection& conn, DatabaseManager& db, const QString& table,
                  const QList<Record>& records, double stamp, Encode encode) {
    if (records.isEmpty())
        return;
    // The ids come from the records just read, not from the list asked for: a record that is no
    // longer found keeps its queued rows. Deleting and inserting must stay in one transaction, or
    // a failed encode would leave records with no row.
    db.deleteUnsyncedEvents(table, snapshotIdsOf(records));
    for (const Record& record : records)
        insertSyncEventRecord(conn, snapshotUpdateRow(table, record.id, encode(record), stamp));
}
} // namespace

void SyncSnapshot::write(DatabaseManager& db, double stamp, const std::function<bool()>& stopRequested) {
    // An empty function means nobody can stop the work; it must be tested, since calling it would
    // throw.
    const auto stop = [&] { return stopRequested && stopRequested(); };
    const auto [cardIds, columnIds] = db.dbQueue().read([&](db::Connection& conn) {
        QStringList columns;
        for (const Column& column : db.fetchColumns())
            columns.append(column.id);
        return std::pair{DatabaseManager::fetchCardIds(conn), columns};
    });
    // Each batch reads its cards again inside its own transaction: an edit
    // that came after the list was read is what gets queued.
    for (qsizetype start = 0; start < cardIds.size() && !stop(); start += kBatchSize) {
        // The last batch may be short: 120 cards give batches of 50, 50 and 20.
        const QStringList batch = cardIds.mid(start, kBatchSize);
        db.dbQueue().write([&](db::Connection& conn) {
            // No time is passed to the encoder, so the payload carries the clock's time at
            // encoding while the row carries the stamp.
            requeueBatch(conn, db, kSnapshotCardsTable, DatabaseManager::fetchCardsWithIds(conn, batch),
                         stamp, [](const Card& card) { return SyncPayloadCoder::encodeCardPayload(card); });
        });
    }
    if (columnIds.isEmpty() || stop())
        return;
    // Columns are few: one batch, in position order.
    db.dbQueue().write([&](db::Connection& conn) {
        QList<Column> columns;
        for (const Column& column : db.fetchColumns()) {
            // A column added since the ids were listed is left out.
            if (columnIds.contains(column.id))
                columns.append(column);
        }
        requeueBatch(conn, db, kSnapshotColumnsTable, columns, stamp,
                     [](const Column& column) { return SyncPayloadCoder::encodeColumnPayload(column); });
    });
}

} // namespace vantle
