#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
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
//
// Files are read and parsed without the database lock; the rows go in in
// short writes, each holding the lock only for its statements, so readers
// and writers of the board never wait for a file read or a long scan.
class FolderIndexer {
public:
    // A regular file's whole content, and its modification time as its row
    // keeps it (seconds since 2001-01-01 UTC).
    struct FileContent {
        QByteArray bytes;
        double lastModified = 0;
    };
    // The file's content; nothing when it cannot be read.
    using FileReader = std::function<std::optional<FileContent>(const QByteArray& path)>;

    // With `stop`, a scan ends early (between two writes) once it is set;
    // what was written stays, and the next scan does the rest.
    explicit FolderIndexer(DatabaseManager& db, const std::atomic<bool>* stop = nullptr)
        : m_db(db), m_stop(stop) {}

    // Reads the files with `reader` instead of from the disk directly; it
    // may be called on several threads at once.
    void setFileReader(FileReader reader) { m_reader = std::move(reader); }

    // Scans the folder at `path`, which becomes the rows' folderPath as given.
    // A missing folder, or a path that is not a folder, is left alone. Throws
    // the database's error; what was written before it stays written, and the
    // next scan repairs the rest.
    void indexFolder(const QString& path);

    // The file's modification time as its row keeps it (seconds since
    // 2001-01-01 UTC); nothing when the file cannot be examined.
    static std::optional<double> lastModified(const QString& filePath);

    // The plain reader: a regular file only, opened without blocking.
    static std::optional<FileContent> readRegularFile(const QByteArray& path);

private:
    bool stopped() const { return m_stop && m_stop->load(); }

    DatabaseManager& m_db;
    const std::atomic<bool>* m_stop = nullptr;
    FileReader m_reader;
};

} // namespace vantle
