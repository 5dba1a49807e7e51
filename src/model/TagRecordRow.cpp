/*
 * Reads and writes tag rows through the shared row helpers, with columnValues supplying both
 * insert and update. The id has to stay in that list, since updateRow takes its key from there.
 */
#include "TagRecordRow.h"

#include "RecordRow.h"

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
std::vector<ColumnValue> columnValues(const TagRecord& r) {
    return {{"id"_L1, r.id}, {"name"_L1, r.name}, {"color"_L1, r.color}, {"createdAt"_L1, r.createdAt}};
}
} // namespace

TagRecord tagRecordFromRow(const db::Row& row) {
    const RowReader in(row, "tags");
    return TagRecord{in.text("id"_L1), in.text("name"_L1), in.text("color"_L1), in.real("createdAt"_L1)};
}

// Decodes through tagRecordFromRow so both types share one column mapping, then moves the strings
// out of the temporary record.
Tag tagFromRow(const db::Row& row) {
    TagRecord record = tagRecordFromRow(row);
    return Tag{std::move(record.id), std::move(record.name), std::move(record.color), record.createdAt};
}

void insertTagRecord(db::Connection& conn, const TagRecord& record) {
    insertRow(conn, "tags"_L1, columnValues(record));
}

void updateTagRecord(db::Connection& conn, const TagRecord& record) {
    updateRow(conn, "tags"_L1, columnValues(record), {"id"_L1});
}

} // namespace vantle
