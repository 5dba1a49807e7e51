#pragma once

#include "SyncEventRecord.h"

#include "db/Connection.h"
#include "db/Row.h"

namespace vantle {

// SyncEventRecord as a row of table `sync_queue`, column for field.

// Throws DecodeError.
SyncEventRecord syncEventRecordFromRow(const db::Row& row);
// A taken id fails with SQLite's constraint error.
void insertSyncEventRecord(db::Connection& conn, const SyncEventRecord& record);
// Throws db::RecordNotFound when no row has the record's id.
void updateSyncEventRecord(db::Connection& conn, const SyncEventRecord& record);

} // namespace vantle
