#pragma once

#include "FileEntry.h"

#include "db/Connection.h"
#include "db/Row.h"

#include <QString>

#include <optional>

namespace vantle {

// A row of table `file_index`; the same fields as FileEntry.
struct FileEntryRecord {
    QString id;
    QString folderPath;
    QString relativePath;
    QString title;
    std::optional<QString> contentHash;
    double lastModified = 0;
    double createdAt = 0;

    FileEntryRecord() = default;
    explicit FileEntryRecord(const FileEntry& entry);

    // Throws DecodeError.
    static FileEntryRecord fromRow(const db::Row& row);
    FileEntry toFileEntry() const;

    void insert(db::Connection& conn) const;
    // Throws db::RecordNotFound when no row has this id.
    void update(db::Connection& conn) const;
};

} // namespace vantle
