/*
 * Stores and reads the file_index table and the card_files links that tie files to cards. Each
 * method passes a lambda to m_db->read or m_db->write and runs its SQL on the connection that
 * lambda receives, so several statements of one method share a connection. Rows turn into
 * FileEntry values through the small helpers at the top. The link queries come in two shapes: one
 * card's files by id lookup, and whole maps built from joins so that a caller need not query card
 * by card.
 */
#include "DatabaseManager.h"

#include "CardFileLinkRecord.h"
#include "CardRecord.h"
#include "FileEntryRecord.h"
#include "IdChunks.h"
#include "Migrations.h"

#include "platform/Clock.h"

namespace vantle {

namespace {
FileEntry fileFromRow(const db::Row& row) {
    return FileEntryRecord::fromRow(row).toFileEntry();
}

// Keeps the order of the rows, so any sorting has to happen in the SQL. No rows give an empty
// list.
QList<FileEntry> filesFromRows(const std::vector<db::Row>& rows) {
    QList<FileEntry> files;
    files.reserve(qsizetype(rows.size()));
    for (const db::Row& row : rows)
        files.append(fileFromRow(row));
    return files;
}

// The columns of a linked file together with the link's card id.
const QString linkedFileColumns =
    QStringLiteral("    SELECT cf.cardId, f.id, f.folderPath, f.relativePath, f.title,\n"
                   "           f.contentHash, f.lastModified, f.createdAt\n"
                   "    FROM card_files cf\n"
                   "    JOIN file_index f ON f.id = cf.fileId\n");
} // namespace

void DatabaseManager::insertFileEntry(const FileEntry& entry) {
    m_db->write([&](db::Connection& conn) { FileEntryRecord(entry).insert(conn); });
}

void DatabaseManager::updateFileEntry(const FileEntry& entry) {
    m_db->write([&](db::Connection& conn) { FileEntryRecord(entry).update(conn); });
}

void DatabaseManager::deleteFileEntry(const QString& id) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM file_index WHERE id = ?"), {id});
    });
}

// Moves the index entries below each renamed directory to their new paths and returns the changed
// entries. The renames run in list order and each one queries again, so a later rename sees the
// paths an earlier one has written. A file touched by two renames therefore appears twice in the
// result, once with each path.
QList<FileEntry> DatabaseManager::renameIndexedDirectory(const QList<DirectoryRename>& renames) {
    return m_db->write([&](db::Connection& conn) {
        QList<FileEntry> moved;
        for (const DirectoryRename& rename : renames) {
            // The slash limits the match to what lies inside the directory: renaming "notes" must
            // not touch "notes-old/a.md".
            const QString below = rename.oldRelative + QLatin1Char('/');
            const QList<FileEntry> rows = filesFromRows(conn.query(
                QStringLiteral("SELECT * FROM file_index WHERE folderPath = ?"), {rename.folderPath}));
            for (FileEntry row : rows) {
                // The prefix is tested here and not with LIKE, so the test is case-sensitive and a
                // % or _ in a directory name stands for itself.
                if (!row.relativePath.startsWith(below))
                    continue;
                // Cutting by the length of the old path without its slash leaves the slash at the
                // front of the rest. With "a/b" renamed to "x", "a/b/c.md" loses three characters,
                // and "x" + "/c.md" gives "x/c.md".
                row.relativePath = rename.newRelative + row.relativePath.mid(rename.oldRelative.size());
                FileEntryRecord(row).update(conn);
                moved.append(row);
            }
        }
        return moved;
    });
}

// Returns the ids of the removed entries. They have to be read before the DELETE, since no row is
// left to read them from afterwards. The folder path is compared as a whole, so entries stored
// under another folderPath stay even when it lies inside this one.
QStringList DatabaseManager::deleteFolderEntries(const QString& folderPath) {
    return m_db->write([&](db::Connection& conn) {
        QStringList ids;
        for (const db::Row& row :
             conn.query(QStringLiteral("SELECT id FROM file_index WHERE folderPath = ?"), {folderPath}))
            ids.append(row.text(QStringLiteral("id")));
        conn.execute(QStringLiteral("DELETE FROM file_index WHERE folderPath = ?"), {folderPath});
        return ids;
    });
}

QList<FileEntry> DatabaseManager::fetchFiles(const QString& folderPath) const {
    return m_db->read([&](db::Connection& conn) {
        return filesFromRows(
            conn.query(QStringLiteral("SELECT * FROM file_index WHERE folderPath = ?"), {folderPath}));
    });
}

QList<FileEntry> DatabaseManager::fetchAllFiles() const {
    return m_db->read([](db::Connection& conn) {
        return filesFromRows(conn.query(QStringLiteral("SELECT * FROM file_index")));
    });
}

qint64 DatabaseManager::countFiles() const {
    return m_db->read([](db::Connection& conn) {
        return migrations::integerOrZero(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM file_index")));
    });
}

// Gives nothing when no entry has exactly this pair of paths.
std::optional<FileEntry> DatabaseManager::fetchFile(const QString& folderPath,
                                                    const QString& relativePath) const {
    return m_db->read([&](db::Connection& conn) -> std::optional<FileEntry> {
        const auto row = conn.queryOne(
            QStringLiteral("SELECT * FROM file_index WHERE folderPath = ? AND relativePath = ? LIMIT 1"),
            {folderPath, relativePath});
        if (!row)
            return std::nullopt;
        return fileFromRow(*row);
    });
}

// Linking a pair again is allowed and updates the row in place. MAX lets isSource rise from 0 to 1
// but not fall: a source link that is linked again with isSource false stays MAX(1, 0) = 1.
// linkedAt is not in the update list, so it keeps the time of the first link.
void DatabaseManager::linkFile(const QString& cardId, const QString& fileId, bool isSource) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("INSERT INTO card_files (cardId, fileId, linkedAt, isSource)\n"
                                    "VALUES (?, ?, ?, ?)\n"
                                    "ON CONFLICT(cardId, fileId) DO UPDATE SET\n"
                                    "    isSource = MAX(card_files.isSource, excluded.isSource)"),
                     {cardId, fileId, Clock::now(), isSource ? 1 : 0});
    });
}

void DatabaseManager::unlinkFile(const QString& cardId, const QString& fileId) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM card_files WHERE cardId = ? AND fileId = ?"),
                     {cardId, fileId});
    });
}

// Collects the file ids of the card first and then loads those files in chunks. A linked id
// without a row in file_index is left out, and since neither query sorts, callers must not rely on
// the order.
QList<FileEntry> DatabaseManager::fetchLinkedFiles(const QString& cardId) const {
    return m_db->read([&](db::Connection& conn) {
        QStringList fileIds;
        for (const db::Row& row :
             conn.query(QStringLiteral("SELECT * FROM card_files WHERE cardId = ?"), {cardId}))
            fileIds.append(CardFileLinkRecord::fromRow(row).fileId);
        QList<FileEntry> files;
        // Chunks bound the number of parameters in one statement. The placeholder count and the
        // bound values both come from the same chunk and must stay equal.
        for (const QStringList& chunk : idChunks(fileIds))
            files += filesFromRows(conn.query(QStringLiteral("SELECT * FROM file_index WHERE id IN (") +
                                                  placeholderList(chunk.size()) + QStringLiteral(")"),
                                              db::Params(chunk.cbegin(), chunk.cend())));
        return files;
    });
}

// Rows arrive sorted by title within a card and are appended as they come, so each list is in
// title order. The map itself has no order, and a card without linked files has no key.
QHash<QString, QList<FileEntry>> DatabaseManager::fetchLinkedFilesByCard() const {
    return m_db->read([](db::Connection& conn) {
        QHash<QString, QList<FileEntry>> filesByCard;
        conn.forEach(linkedFileColumns + QStringLiteral("    ORDER BY cf.cardId, f.title"), {},
                     [&](const db::Row& row) { filesByCard[row.text("cardId")].append(fileFromRow(row)); });
        return filesByCard;
    });
}

// Holds one file per card. insert replaces an earlier value, so if a card has several links with
// isSource set, the row read last is the one kept. Cards without a source link have no key.
QHash<QString, FileEntry> DatabaseManager::fetchSourceFilesByCard() const {
    return m_db->read([](db::Connection& conn) {
        QHash<QString, FileEntry> sourceByCard;
        conn.forEach(linkedFileColumns + QStringLiteral("    WHERE cf.isSource = 1"), {},
                     [&](const db::Row& row) { sourceByCard.insert(row.text("cardId"), fileFromRow(row)); });
        return sourceByCard;
    });
}

// Works in three passes on one connection: load the linked cards, load their tags, then walk the
// links and put a copy of the card under each of its files.
QHash<QString, QList<Card>> DatabaseManager::fetchLinkedCardsByFile() const {
    return m_db->read([](db::Connection& conn) {
        QHash<QString, QList<Card>> cardsByFile;
        std::vector<CardRecord> records;
        // The IN subquery yields a card once even when it has several links, where a join would
        // repeat it per link.
        conn.forEach(QStringLiteral("SELECT * FROM cards WHERE id IN (SELECT cardId FROM card_files)"), {},
                     [&](const db::Row& row) { records.push_back(CardRecord::fromRow(row)); });
        // With no linked cards the tag and link queries have nothing to add, so the empty map is
        // returned at once.
        if (records.empty())
            return cardsByFile;

        QStringList cardIds;
        cardIds.reserve(qsizetype(records.size()));
        for (const CardRecord& record : records)
            cardIds.append(record.id);
        // One call fetches the tags of all these cards. A card without tags is absent from the
        // result, and value() below then supplies an empty list.
        const QHash<QString, QList<Tag>> tagsByCard = fetchTagsByCard(conn, cardIds);
        // Each card is built once, however many files it is linked to.
        QHash<QString, Card> cards;
        cards.reserve(qsizetype(records.size()));
        for (const CardRecord& record : records)
            cards.insert(record.id, record.toCard(tagsByCard.value(record.id)));

        // Sorting by position fixes the order of the cards in each file's list. Positions are
        // numbered per column, so cards from different columns may share one, and their order
        // among themselves is then open.
        conn.forEach(QStringLiteral("    SELECT cf.fileId, cf.cardId\n"
                                    "    FROM card_files cf\n"
                                    "    JOIN cards c ON c.id = cf.cardId\n"
                                    "    ORDER BY cf.fileId, c.position ASC"),
                     {}, [&](const db::Row& row) {
                         // constFind does not create an entry for an unknown id, so a link whose
                         // card was not loaded is skipped and no default card gets into a list.
                         const auto card = cards.constFind(row.text("cardId"));
                         if (card != cards.cend())
                             cardsByFile[row.text("fileId")].append(*card);
                     });
        return cardsByFile;
    });
}

} // namespace vantle
