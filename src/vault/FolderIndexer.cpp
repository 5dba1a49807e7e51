#include "FolderIndexer.h"

#include "FolderWalk.h"
#include "Frontmatter.h"

#include "model/DatabaseManager.h"
#include "model/FileEntryRecord.h"
#include "db/RecordNotFound.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantle {

namespace {

// Files written per transaction: large enough that a first scan of a big
// folder is not dominated by commits, small enough that the database lock is
// never held for long.
constexpr qsizetype batchSize = 256;

struct Change {
    FileEntry entry;
    QStringList tags;
    bool isNew = false;
};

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
TitleAndTags readTitleAndTags(const FolderWalk::File& file) {
    const QString fallback = fallbackTitle(file.relativePath);
    const std::optional<QByteArray> bytes = readRegularFile(file.path);
    if (!bytes)
        return {fallback, {}};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    if (decoder.hasError())
        return {fallback, {}};
    return titleAndTags(text, fallback);
}

void writeChanges(DatabaseManager& db, QList<Change>& changes) {
    if (changes.isEmpty())
        return;
    db.dbQueue().write([&](db::Connection& conn) {
        for (const Change& change : changes) {
            const FileEntryRecord record(change.entry);
            if (change.isNew) {
                record.insert(conn);
                if (change.tags.isEmpty())
                    continue; // a new row has no tag links to clear
            } else {
                try {
                    record.update(conn);
                } catch (const db::RecordNotFound&) {
                    continue; // removed meanwhile (by a file tool); nothing to update
                }
            }
            DatabaseManager::replaceFileTags(conn, change.entry.id,
                                             DatabaseManager::findOrCreateTagIds(conn, change.tags));
        }
    });
    changes.clear();
}

// Removes the rows; a duplicate's card links move to the row kept for its path first.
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
    QSet<QString> seen;
    seen.reserve(walk.files.size());
    for (const FolderWalk::File& file : walk.files)
        seen.insert(file.relativePath);

    // One row per relative path; a second row of a path (left by an earlier
    // overlap of two scans) gives its card links to the first and goes.
    const QList<FileEntry> rows = m_db.fetchFiles(path);
    QHash<QString, qsizetype> rowByPath;
    rowByPath.reserve(rows.size());
    QList<std::pair<QString, QString>> removals; // row id, id of the row that takes its links
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const FileEntry& row = rows.at(i);
        const auto kept = rowByPath.constFind(row.relativePath);
        if (kept != rowByPath.constEnd())
            removals.append({row.id, rows.at(*kept).id});
        else if (seen.contains(row.relativePath) || walk.isInUnlistedFolder(row.relativePath))
            rowByPath.insert(row.relativePath, i);
        else
            removals.append({row.id, QString()});
    }
    removeRows(m_db, removals);

    const double now = Clock::now();
    QList<Change> changes;
    for (const FolderWalk::File& file : walk.files) {
        const auto existing = rowByPath.constFind(file.relativePath);
        if (existing != rowByPath.constEnd() && rows.at(*existing).lastModified == file.lastModified)
            continue;
        const TitleAndTags read = readTitleAndTags(file);
        Change change;
        if (existing != rowByPath.constEnd()) {
            change.entry = rows.at(*existing);
        } else {
            change.isNew = true;
            change.entry = FileEntry{newUuidString(), path, file.relativePath, {}, std::nullopt, 0, now};
        }
        change.entry.title = read.title;
        change.entry.lastModified = file.lastModified;
        change.tags = read.tags;
        changes.append(std::move(change));
        if (changes.size() >= batchSize)
            writeChanges(m_db, changes);
    }
    writeChanges(m_db, changes);
}

std::optional<double> FolderIndexer::lastModified(const QString& filePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return std::nullopt;
    return FolderWalk::lastModified(info.st_mtim);
}

} // namespace vantle
