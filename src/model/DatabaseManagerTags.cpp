/*
 * Manages tags, their links to files, and the search for files by tag. The position column of
 * file_tags carries the order of a file's tags: replacing numbers them from zero, adding appends,
 * and the fetches sort by it. Names become ids through findOrCreateTagIds, which creates what is
 * missing. The overloads that take a connection do the actual work, so they can also run inside a
 * write that is already open. Removing a link leaves the tag itself in place until
 * deleteOrphanTags runs.
 */
#include "DatabaseManager.h"

#include "FileEntryRecord.h"
#include "IdChunks.h"
#include "TagName.h"
#include "TagPalette.h"
#include "TagRecordRow.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QSet>

namespace vantle {

namespace {
// Files carrying every tag of `tagIds` (at most maxIdsPerStatement distinct
// ids), ordered by lower-cased title.
QList<FileEntry> filesTaggedWithAllOf(db::Connection& conn, const QStringList& tagIds) {
    // The tag count is bound last because the HAVING placeholder follows the IN list. Grouping
    // leaves one row per file with the number of wanted tags it has: for two tags, a file with
    // only one of them counts 1, not 2, and drops out. A repeated id in `tagIds` would raise the
    // expected count beyond what any file can reach.
    db::Params params(tagIds.cbegin(), tagIds.cend());
    params.emplace_back(qint64(tagIds.size()));
    QList<FileEntry> files;
    conn.forEach(QStringLiteral("SELECT file_index.id, file_index.folderPath, file_index.relativePath,\n"
                                "       file_index.title, file_index.contentHash,\n"
                                "       file_index.lastModified, file_index.createdAt\n"
                                "FROM file_index\n"
                                "JOIN file_tags ON file_tags.fileId = file_index.id\n"
                                "WHERE file_tags.tagId IN (") +
                     placeholderList(tagIds.size()) +
                     QStringLiteral(")\n"
                                    "GROUP BY file_index.id\n"
                                    "HAVING COUNT(DISTINCT file_tags.tagId) = ?\n"
                                    "ORDER BY LOWER(file_index.title) ASC"),
                 params,
                 [&](const db::Row& row) { files.append(FileEntryRecord::fromRow(row).toFileEntry()); });
    return files;
}
} // namespace

// Returns the tags in the file's own order. The inner join leaves out a link whose tag has no row.
QList<Tag> DatabaseManager::fetchTags(const QString& fileId) const {
    return m_db->read([&](db::Connection& conn) {
        QList<Tag> tags;
        conn.forEach(QStringLiteral("SELECT tags.id, tags.name, tags.color, tags.createdAt\n"
                                    "FROM tags\n"
                                    "JOIN file_tags ON file_tags.tagId = tags.id\n"
                                    "WHERE file_tags.fileId = ?\n"
                                    "ORDER BY file_tags.position ASC"),
                     {fileId}, [&](const db::Row& row) { tags.append(tagFromRow(row)); });
        return tags;
    });
}

// Sorting by file and position lets each list be filled by appending in tag order. A file without
// tags has no key in the map.
QHash<QString, QList<Tag>> DatabaseManager::fetchTagsByFile() const {
    return m_db->read([](db::Connection& conn) {
        QHash<QString, QList<Tag>> tagsByFile;
        conn.forEach(
            QStringLiteral("SELECT file_tags.fileId, tags.id, tags.name, tags.color, tags.createdAt\n"
                           "FROM file_tags\n"
                           "JOIN tags ON tags.id = file_tags.tagId\n"
                           "ORDER BY file_tags.fileId, file_tags.position ASC"),
            {}, [&](const db::Row& row) { tagsByFile[row.text("fileId")].append(tagFromRow(row)); });
        return tagsByFile;
    });
}

void DatabaseManager::replaceFileTags(const QString& fileId, const QStringList& tagIds) {
    m_db->write([&](db::Connection& conn) { replaceFileTags(conn, fileId, tagIds); });
}

void DatabaseManager::replaceFileTags(db::Connection& conn, const QString& fileId, const QStringList& tagIds) {
    // A repeated id would break the (fileId, tagId) key and lose the whole
    // list; it counts once, in its first place.
    QStringList distinctIds = tagIds;
    distinctIds.removeDuplicates();
    // The old links go first, so dropped tags disappear and kept ones can be inserted again
    // without meeting their own key. An empty list just clears the file's tags. For the ids B, A,
    // B the loop writes B at 0 and A at 1.
    conn.execute(QStringLiteral("DELETE FROM file_tags WHERE fileId = ?"), {fileId});
    for (qsizetype position = 0; position < distinctIds.size(); ++position)
        conn.execute(QStringLiteral("INSERT INTO file_tags (fileId, tagId, position) VALUES (?, ?, ?)"),
                     {fileId, distinctIds.at(position), qint64(position)});
}

// Puts the tag behind the file's last one, or at 0 when it has none. If the file already carries
// the tag, OR IGNORE drops the insert and the tag keeps its old position.
void DatabaseManager::addFileTag(const QString& fileId, const QString& tagId) {
    m_db->write([&](db::Connection& conn) {
        const db::SqlValue position = conn.scalar(
            QStringLiteral("SELECT COALESCE(MAX(position), -1) + 1 FROM file_tags WHERE fileId = ?"),
            {fileId});
        conn.execute(
            QStringLiteral("INSERT OR IGNORE INTO file_tags (fileId, tagId, position) VALUES (?, ?, ?)"),
            {fileId, tagId, position});
    });
}

// The remaining positions are not closed up. Gaps do no harm, since positions are only sorted by
// and addFileTag continues from the highest.
void DatabaseManager::removeFileTag(const QString& fileId, const QString& tagId) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM file_tags WHERE fileId = ? AND tagId = ?"), {fileId, tagId});
    });
}

QList<FileEntry> DatabaseManager::fetchFilesTaggedWithAll(const QStringList& tagIds) const {
    // Without tags to ask for, every file qualifies. This return also ensures there is an id to
    // chunk before chunks.first() is called. The list is then not sorted by title, unlike the
    // other results.
    if (tagIds.isEmpty())
        return fetchAllFiles();
    return m_db->read([&](db::Connection& conn) {
        // idChunks drops repeats, so each chunk's count is of distinct ids.
        const QList<QStringList> chunks = idChunks(tagIds);
        // The first chunk fixes the title order, and removeIf keeps it while later chunks only
        // take files away. That is why the loop can stop once no file is left.
        QList<FileEntry> files = filesTaggedWithAllOf(conn, chunks.first());
        // A file carries all the ids when it carries all of every chunk's.
        for (qsizetype i = 1; i < chunks.size() && !files.isEmpty(); ++i) {
            QSet<QString> inChunk;
            for (const FileEntry& file : filesTaggedWithAllOf(conn, chunks.at(i)))
                inChunk.insert(file.id);
            files.removeIf([&](const FileEntry& file) { return !inChunk.contains(file.id); });
        }
        return files;
    });
}

QStringList DatabaseManager::findOrCreateTagIds(const QStringList& names) {
    return m_db->write([&](db::Connection& conn) { return findOrCreateTagIds(conn, names); });
}

// Returns one id per distinct name, in the order the names first appear. Names that normalize to
// nothing and repeats that differ only in case are skipped, so the result may be shorter than
// `names` and must not be matched to it by index.
QStringList DatabaseManager::findOrCreateTagIds(db::Connection& conn, const QStringList& names) {
    QSet<QString> handled;
    QStringList ids;
    for (const QString& name : names) {
        const std::optional<QString> normalized = normalizedTagName(name);
        if (!normalized)
            continue;
        const QString lowered = normalized->toLower();
        if (handled.contains(lowered))
            continue;
        handled.insert(lowered);

        const auto existing =
            conn.queryOne(QStringLiteral("SELECT id FROM tags WHERE LOWER(name) = LOWER(?)"), {*normalized});
        // An existing tag is used as it is: its stored spelling and color stay, even if the given
        // name is written in another case.
        if (existing) {
            ids.append(existing->text("id"));
            continue;
        }
        // The new tag stores the normalized name in the case it was given, not the lowered form,
        // which serves only for comparing.
        const QString id = newUuidString();
        conn.execute(QStringLiteral("INSERT INTO tags (id, name, color, createdAt) VALUES (?, ?, ?, ?)"),
                     {id, *normalized, tagPaletteColor(*normalized), Clock::now()});
        ids.append(id);
    }
    return ids;
}

// A tag survives while either a card or a file refers to it. The test relies on tagId not being
// null: with a null in a subquery, NOT IN is true for no tag and nothing would be deleted.
void DatabaseManager::deleteOrphanTags() {
    m_db->write([](db::Connection& conn) {
        conn.execute(QStringLiteral("    DELETE FROM tags\n"
                                    "    WHERE id NOT IN (SELECT tagId FROM card_tags)\n"
                                    "      AND id NOT IN (SELECT tagId FROM file_tags)"));
    });
}

} // namespace vantle
