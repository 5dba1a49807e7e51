/*
 * Maps queue entries to and from their table by naming the columns and leaving conversion, SQL and
 * errors to RowReader, insertRow and updateRow. Reading is positional while writing pairs each
 * value with its column name, so a new field has to be added in both places.
 */
#include "SyncEventRecordRow.h"

#include "RecordRow.h"

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
// Serves insert and update alike. It must include id, because updateRow looks up the key's value
// in this list.
std::vector<ColumnValue> columnValues(const SyncEventRecord& r) {
    return {
        {"id"_L1, r.id},
        {"tableName"_L1, r.tableName},
        {"rowId"_L1, r.rowId},
        {"operation"_L1, r.operation},
        {"payload"_L1, r.payload},
        {"encrypted"_L1, r.encrypted},
        {"timestamp"_L1, r.timestamp},
        {"createdAt"_L1, r.createdAt},
        {"syncedAt"_L1, r.syncedAt},
        {"attemptCount"_L1, r.attemptCount},
        {"lastError"_L1, r.lastError},
    };
}
} // namespace

SyncEventRecord syncEventRecordFromRow(const db::Row& row) {
    const RowReader in(row, "sync_queue");
    return SyncEventRecord{in.text("id"_L1),
                           in.text("tableName"_L1),
                           in.text("rowId"_L1),
                           in.text("operation"_L1),
                           in.optionalText("payload"_L1),
                           in.boolean("encrypted"_L1),
                           in.real("timestamp"_L1),
                           in.real("createdAt"_L1),
                           in.optionalReal("syncedAt"_L1),
                           in.integer("attemptCount"_L1),
                           in.optionalText("lastError"_L1)};
}

void insertSyncEventRecord(db::Connection& conn, const SyncEventRecord& record) {
    insertRow(conn, "sync_queue"_L1, columnValues(record));
}

// Writes every column, not just changed ones, so a record read earlier overwrites whatever was
// stored in the row since.
void updateSyncEventRecord(db::Connection& conn, const SyncEventRecord& record) {
    updateRow(conn, "sync_queue"_L1, columnValues(record), {"id"_L1});
}

} // namespace vantle
