/*
 * Carries the fields of a FileEntry into and out of a `file_index` row. Writing goes through one
 * shared list of columns, while reading names each column again, so a new field has to be added on
 * both paths and in both conversions.
 */
#include "FileEntryRecord.h"

#include "RecordRow.h"

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
// Insert and update both take this list, so they write the same columns. The names must match
// those the v7 migration creates.
std::vector<ColumnValue> columnValues(const FileEntryRecord& r) {
    return {
        {"id"_L1, r.id},
        {"folderPath"_L1, r.folderPath},
        {"relativePath"_L1, r.relativePath},
        {"title"_L1, r.title},
        {"contentHash"_L1, r.contentHash},
        {"lastModified"_L1, r.lastModified},
        {"createdAt"_L1, r.createdAt},
    };
}
} // namespace

FileEntryRecord::FileEntryRecord(const FileEntry& entry)
    : id(entry.id), folderPath(entry.folderPath), relativePath(entry.relativePath), title(entry.title),
      contentHash(entry.contentHash), lastModified(entry.lastModified), createdAt(entry.createdAt) {}

FileEntryRecord FileEntryRecord::fromRow(const db::Row& row) {
    const RowReader in(row, "file_index");
    FileEntryRecord r;
    r.id = in.text("id"_L1);
    r.folderPath = in.text("folderPath"_L1);
    r.relativePath = in.text("relativePath"_L1);
    r.title = in.text("title"_L1);
    r.contentHash = in.optionalText("contentHash"_L1);
    r.lastModified = in.real("lastModified"_L1);
    r.createdAt = in.real("createdAt"_L1);
    return r;
}

FileEntry FileEntryRecord::toFileEntry() const {
    // Positional again: two neighbouring fields of one type, such as the two times, could be
    // swapped without a compile error.
    return FileEntry{id, folderPath, relativePath, title, contentHash, lastModified, createdAt};
}

void FileEntryRecord::insert(db::Connection& conn) const { insertRow(conn, "file_index"_L1, columnValues(*this)); }

void FileEntryRecord::update(db::Connection& conn) const {
    updateRow(conn, "file_index"_L1, columnValues(*this), {"id"_L1});
}

} // namespace vantle
