#pragma once

#include <QString>

#include <optional>

namespace vantle {

class DatabaseManager;

// Keeps the index rows (file_index, file_tags) of one registered folder in
// step with its markdown files: a new file gets a row, a file whose
// modification time differs from its row's is read again, and the row of a
// file that is really gone is removed. What lies in a folder that cannot be
// listed keeps its rows, tags and card links.
//
// Runs on the calling thread. Two scans of one folder must not overlap:
// FileWatcher runs them on the folder's one indexing queue.
class FolderIndexer {
public:
    explicit FolderIndexer(DatabaseManager& db) : m_db(db) {}

    // Scans the folder at `path`, which becomes the rows' folderPath as given.
    // A missing folder, or a path that is not a folder, is left alone. Throws
    // the database's error; what was written before it stays written, and the
    // next scan repairs the rest.
    void indexFolder(const QString& path);

    // The file's modification time as its row keeps it (seconds since
    // 2001-01-01 UTC); nothing when the file cannot be examined.
    static std::optional<double> lastModified(const QString& filePath);

private:
    DatabaseManager& m_db;
};

} // namespace vantle
