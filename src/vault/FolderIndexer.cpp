#include "FolderIndexer.h"

#include "FolderWalk.h"
#include "Frontmatter.h"

#include "model/DatabaseManager.h"
#include "model/TagName.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QHash>
#include <QSemaphore>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace vantle {

namespace {

// Files written per transaction: a commit costs a few flushes to disk, so a
// first scan of a big folder writes in large batches, while the database lock
// is still held for well under a tenth of a second per batch.
constexpr qsizetype batchSize = 4000;
// Below this many files a batch is read on the scanning thread alone.
constexpr qsizetype filesPerHelper = 64;

// What the scan needs of a stored row.
struct StoredRow {
    QString id;
    QString relativePath;
    double lastModified = 0;
    bool found = false; // the scan found its file
};

// A new or changed file: what its row and tag links become.
struct Change {
    const FolderWalk::File* file = nullptr;
    QString id;   // empty for a new file until it is written
    bool isNew = false;
    TitleAndTags read;
};

std::vector<StoredRow> storedRows(DatabaseManager& db, const QString& folderPath) {
    std::vector<StoredRow> rows;
    db.dbQueue().read([&](db::Connection& conn) {
        conn.forEach(QStringLiteral("SELECT id, relativePath, lastModified FROM file_index WHERE folderPath = ?"),
                     {folderPath}, [&](const db::Row& row) {
                         rows.push_back({row.text("id"), row.text("relativePath"), row.real("lastModified"), false});
                     });
    });
    return rows;
}

// The whole content of a regular file; nothing when it cannot be read.
std::optional<QByteArray> readRegularFile(const QByteArray& path) {
    // Non-blocking, so a path swapped for a pipe cannot stall the scan.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray bytes;
        bytes.reserve(qsizetype(info.st_size) + 1);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                bytes.append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0)
                content = std::move(bytes);
            break;
        }
    }
    ::close(fd);
    return content;
}

// The file name without its extension.
QString fallbackTitle(const QString& relativePath) {
    const QString name = relativePath.mid(relativePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Title and tags of a file; the fallback title and no tags when it cannot be
// read or is not UTF-8.
TitleAndTags readTitleAndTags(const FolderWalk& walk, const FolderWalk::File& file) {
    const QString fallback = fallbackTitle(file.relativePath);
    const std::optional<QByteArray> bytes = readRegularFile(walk.pathOf(file));
    if (!bytes)
        return {fallback, {}};
    const std::optional<QString> text = text::strictUtf8(*bytes);
    if (!text)
        return {fallback, {}};
    return titleAndTags(*text, fallback);
}

// Reads the batch's files, with the help of idle threads of the global pool
// when the batch is large. Helpers are only taken when free at once, so a
// busy pool never makes the scan wait.
void readFiles(const FolderWalk& walk, QList<Change>& batch) {
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < batch.size();)
            batch[i].read = readTitleAndTags(walk, *batch[i].file);
    };
    QSemaphore finished;
    int helpers = 0;
    const int wanted = int(qMin<qsizetype>(QThread::idealThreadCount() - 1, batch.size() / filesPerHelper));
    for (int i = 0; i < wanted; ++i) {
        if (!QThreadPool::globalInstance()->tryStart([&] {
                work();
                finished.release();
            }))
            break;
        ++helpers;
    }
    work();
    finished.acquire(helpers);
}

// Tag ids for every tag name of a batch, by lower-cased normalised name,
// found or created in one go.
class BatchTags {
public:
    BatchTags(db::Connection& conn, const QList<Change>& changes) {
        QStringList names;
        for (const Change& change : changes)
            names += change.read.tags;
        if (names.isEmpty())
            return;
        const QStringList ids = DatabaseManager::findOrCreateTagIds(conn, names);
        // The ids come in the order in which each distinct name first appears.
        qsizetype next = 0;
        for (const QString& name : names) {
            const std::optional<QString> key = keyOf(name);
            if (key && !m_ids.contains(*key))
                m_ids.insert(*key, ids.value(next++));
        }
    }

    // The file's tag ids in the order of its names, each once.
    QStringList idsOf(const QStringList& names) const {
        QStringList ids;
        for (const QString& name : names) {
            if (const std::optional<QString> key = keyOf(name)) {
                const QString id = m_ids.value(*key);
                if (!id.isEmpty() && !ids.contains(id))
                    ids.append(id);
            }
        }
        return ids;
    }

private:
    static std::optional<QString> keyOf(const QString& name) {
        std::optional<QString> normalized = normalizedTagName(name);
        if (normalized)
            *normalized = normalized->toLower();
        return normalized;
    }

    QHash<QString, QString> m_ids;
};

// Reads the batch's files and writes their rows and tag links in one
// transaction.
void writeChanges(DatabaseManager& db, const QString& folderPath, const FolderWalk& walk, double createdAt,
                  QList<Change>& batch) {
    if (batch.isEmpty())
        return;
    readFiles(walk, batch);
    db.dbQueue().write([&](db::Connection& conn) {
        const BatchTags tags(conn, batch);
        for (Change& change : batch) {
            if (change.isNew) {
                change.id = newUuidString();
                conn.execute(QStringLiteral("INSERT INTO file_index (id, folderPath, relativePath, title, "
                                            "contentHash, lastModified, createdAt) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {change.id, folderPath, change.file->relativePath, change.read.title, db::SqlValue(),
                              change.file->lastModified, createdAt});
                if (change.read.tags.isEmpty())
                    continue; // a new row has no tag links to clear
            } else {
                conn.execute(QStringLiteral("UPDATE file_index SET title = ?, lastModified = ? WHERE id = ?"),
                             {change.read.title, change.file->lastModified, change.id});
                if (conn.changes() == 0)
                    continue; // removed meanwhile (by a file tool)
            }
            DatabaseManager::replaceFileTags(conn, change.id, tags.idsOf(change.read.tags));
        }
    });
}

// Removes the rows; a duplicate's card links move to the row kept for its
// path first.
void removeRows(DatabaseManager& db, const QList<std::pair<QString, QString>>& removals) {
    for (qsizetype start = 0; start < removals.size(); start += batchSize) {
        db.dbQueue().write([&](db::Connection& conn) {
            for (const auto& [id, keptId] : removals.mid(start, batchSize)) {
                if (!keptId.isEmpty())
                    conn.execute(QStringLiteral("INSERT INTO card_files (cardId, fileId, linkedAt, isSource)\n"
                                                "SELECT cardId, ?, linkedAt, isSource FROM card_files WHERE fileId = ?\n"
                                                "ON CONFLICT(cardId, fileId) DO UPDATE SET\n"
                                                "    isSource = MAX(card_files.isSource, excluded.isSource)"),
                                 {keptId, id});
                conn.execute(QStringLiteral("DELETE FROM file_index WHERE id = ?"), {id});
            }
        });
    }
}

} // namespace

void FolderIndexer::indexFolder(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return; // the rows of a vanished folder stay

    const FolderWalk walk = FolderWalk::walk(path);
    std::vector<StoredRow> rows = storedRows(m_db, path);
    QHash<QString, StoredRow*> rowByPath;
    rowByPath.reserve(qsizetype(rows.size()));
    QList<std::pair<QString, QString>> removals; // row id, id of the row that takes its links
    for (StoredRow& row : rows) {
        // One row per relative path; a second row of a path (left by an
        // earlier overlap of two scans) gives its card links to the first.
        if (const auto kept = rowByPath.constFind(row.relativePath); kept != rowByPath.constEnd())
            removals.append({row.id, (*kept)->id});
        else
            rowByPath.insert(row.relativePath, &row);
    }

    QList<Change> changes;
    for (const FolderWalk::File& file : walk.files) {
        StoredRow* row = rowByPath.value(file.relativePath);
        if (row) {
            row->found = true;
            if (row->lastModified == file.lastModified)
                continue;
        }
        changes.append(Change{&file, row ? row->id : QString(), row == nullptr, {}});
    }

    // Only files really gone lose their rows: not those in folders that
    // could not be listed.
    for (const StoredRow* row : std::as_const(rowByPath)) {
        if (!row->found && !walk.isInUnlistedFolder(row->relativePath))
            removals.append({row->id, QString()});
    }
    removeRows(m_db, removals);

    const double createdAt = Clock::now();
    for (qsizetype start = 0; start < changes.size(); start += batchSize) {
        QList<Change> batch = changes.mid(start, batchSize);
        writeChanges(m_db, path, walk, createdAt, batch);
    }
}

std::optional<double> FolderIndexer::lastModified(const QString& filePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return std::nullopt;
    return FolderWalk::lastModified(info.st_mtim);
}

} // namespace vantle
