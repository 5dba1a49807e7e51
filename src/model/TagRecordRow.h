#pragma once

#include "TagRecord.h"

#include "db/Connection.h"
#include "db/Row.h"

namespace vantle {

// TagRecord as a row of table `tags`, column for field.

// Throws DecodeError.
TagRecord tagRecordFromRow(const db::Row& row);
// The same row as a Tag. Throws DecodeError.
Tag tagFromRow(const db::Row& row);
// A taken id (or a name taken without regard to case) fails with SQLite's
// constraint error.
void insertTagRecord(db::Connection& conn, const TagRecord& record);
// Throws db::RecordNotFound when no row has the record's id.
void updateTagRecord(db::Connection& conn, const TagRecord& record);

} // namespace vantle
