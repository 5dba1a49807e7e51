/*
 * Maintains the queue of changes waiting in sync_queue and the records of shared files in
 * file_shares. A share is identified by its folder path and relative path together. Its times pass
 * through the same whole-second rounding when written and when read, so a stored share reads back
 * with the times it was saved with. Pruning compares the shares with file_index to find those
 * whose file is no longer indexed.
 */
#include "DatabaseManager.h"

#include "IdChunks.h"
#include "RecordRow.h"
#include "SyncEventRecordRow.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
// Shares are older than this when their file is gone and may be pruned.
constexpr double staleShareAge = 604800; // seven days

// file_shares keeps times as whole seconds, the fraction cut off toward zero.
qint64 wholeSeconds(double seconds) {
    // NaN and the infinities have no integer value and converting them is undefined, so they
    // become 0.
    if (!std::isfinite(seconds))
        return 0;
    // The limits lie just inside the range of qint64, about 9.22e18 either way, because converting
    // a larger double is undefined too. Ordinary values only lose their fraction: 12.9 gives 12
    // and -12.9 gives -12.
    return qint64(std::trunc(std::clamp(seconds, -9.2e18, 9.2e18)));
}

// Rounds the times on reading as well, so a row that holds a fraction still yields whole seconds.
FileShare shareFromRow(const db::Row& row) {
    const RowReader in(row, "file_shares");
    return FileShare{in.text("folder_path"_L1),
                     in.text("relative_path"_L1),
                     in.text("share_token"_L1),
                     in.text("manage_token"_L1),
                     double(wholeSeconds(in.real("shared_at"_L1))),
                     double(wholeSeconds(in.real("last_synced_at"_L1)))};
}
} // namespace

void DatabaseManager::insertSyncEvent(const SyncEventRecord& event) {
    m_db->write([&](db::Connection& conn) { insertSyncEventRecord(conn, event); });
}

// Drops the queued events of these rows that have no syncedAt yet. Events already marked as synced
// stay, as do events of other tables that use the same row ids.
void DatabaseManager::deleteUnsyncedEvents(const QString& tableName, const QStringList& rowIds) {
    m_db->write([&](db::Connection& conn) {
        for (const QStringList& chunk : idChunks(rowIds)) {
            // Parameters bind in the order of their placeholders: tableName comes before the IN
            // list in the SQL, so it has to be first here and in every chunk.
            db::Params params{tableName};
            params.insert(params.end(), chunk.cbegin(), chunk.cend());
            conn.execute(
                QStringLiteral(
                    "DELETE FROM sync_queue WHERE syncedAt IS NULL AND tableName = ? AND rowId IN (") +
                    placeholderList(chunk.size()) + QStringLiteral(")"),
                params);
        }
    });
}

// Saving a share for the same two paths again replaces the tokens and the last sync time.
// shared_at is left out of the update, so it keeps the time of the first insert.
void DatabaseManager::upsertFileShare(const FileShare& share) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(
            QStringLiteral(
                "    INSERT INTO file_shares (folder_path, relative_path, share_token, manage_token, "
                "shared_at, last_synced_at)\n"
                "    VALUES (?, ?, ?, ?, ?, ?)\n"
                "    ON CONFLICT(folder_path, relative_path) DO UPDATE SET\n"
                "        share_token    = excluded.share_token,\n"
                "        manage_token   = excluded.manage_token,\n"
                "        last_synced_at = excluded.last_synced_at"),
            {share.folderPath, share.relativePath, share.shareToken, share.manageToken,
             wholeSeconds(share.sharedAt), wholeSeconds(share.lastSyncedAt)});
    });
}

void DatabaseManager::deleteFileShare(const QString& folderPath, const QString& relativePath) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM file_shares WHERE folder_path = ? AND relative_path = ?"),
                     {folderPath, relativePath});
    });
}

std::optional<FileShare> DatabaseManager::fetchFileShare(const QString& folderPath,
                                                         const QString& relativePath) const {
    return m_db->read([&](db::Connection& conn) -> std::optional<FileShare> {
        const auto row = conn.queryOne(QStringLiteral("SELECT * FROM file_shares WHERE folder_path = ? AND "
                                                      "relative_path = ?"),
                                       {folderPath, relativePath});
        if (!row)
            return std::nullopt;
        return shareFromRow(*row);
    });
}

QList<FileShare> DatabaseManager::fetchAllFileShares() const {
    return m_db->read([](db::Connection& conn) {
        QList<FileShare> shares;
        conn.forEach(QStringLiteral("SELECT * FROM file_shares"), {},
                     [&](const db::Row& row) { shares.append(shareFromRow(row)); });
        return shares;
    });
}

// Deletes a share only when both conditions hold: its last sync lies before the cutoff and no
// file_index row has the same two paths. An indexed file keeps its share at whatever age, and a
// recently synced share outlives its file for a while. At time 1000000 the cutoff is 395200, so a
// share synced at 395199 may go and one synced at 395200 stays.
void DatabaseManager::pruneStaleFileShares() {
    const qint64 cutoff = wholeSeconds(Clock::now() - staleShareAge);
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("    DELETE FROM file_shares\n"
                                    "    WHERE last_synced_at < ?\n"
                                    "      AND NOT EXISTS (\n"
                                    "          SELECT 1 FROM file_index\n"
                                    "          WHERE file_index.folderPath = file_shares.folder_path\n"
                                    "            AND file_index.relativePath = file_shares.relative_path\n"
                                    "      )"),
                     {cutoff});
    });
}

} // namespace vantle
