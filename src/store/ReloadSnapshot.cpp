/*
 * Collects what the board shows into one value, treating its parts unequally. Columns and cards
 * are required, so a failure in either gives no snapshot at all, while the other parts go through
 * readOrDefault() and fall back to empty.
 */
#include "ReloadSnapshot.h"

#include "ReadOrDefault.h"

#include "model/DatabaseManager.h"

namespace vantle {

std::optional<ReloadSnapshot> ReloadSnapshot::read(const DatabaseManager& db,
                                                   const std::optional<QString>& selectedCardId) {
    ReloadSnapshot snapshot;
    // Returning nothing lets the caller tell an unreadable board from one that really is empty.
    try {
        snapshot.columns = db.fetchColumns();
        snapshot.cardsByColumn = db.fetchCardsByColumn();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    snapshot.linkedFilesByCard = readOrDefault([&] { return db.fetchLinkedFilesByCard(); });
    snapshot.linkedCardsByFile = readOrDefault([&] { return db.fetchLinkedCardsByFile(); });
    snapshot.granolaSourceFileByCard = readOrDefault([&] { return db.fetchSourceFilesByCard(); });
    snapshot.hasAnyFiles = readOrDefault([&] { return db.countFiles() > 0; }, false);
    snapshot.fileShares = readOrDefault([&] { return keyedShares(db.fetchAllFileShares()); });
    // The entry is inserted even when the history is empty or unreadable, so its key still says
    // which card was read.
    if (selectedCardId) {
        snapshot.selectedCardActivity.insert(*selectedCardId, readActivity(db, *selectedCardId));
    }
    return snapshot;
}

QList<CardEvent> ReloadSnapshot::readActivity(const DatabaseManager& db, const QString& cardId) {
    return readOrDefault([&] { return db.fetchActivity(cardId); });
}

// insert() overwrites, so if two shares had the same path, the later one in the list would stay.
QHash<FileSharePath, FileShare> ReloadSnapshot::keyedShares(const QList<FileShare>& shares) {
    QHash<FileSharePath, FileShare> keyed;
    keyed.reserve(shares.size());
    for (const FileShare& share : shares)
        keyed.insert(share.path(), share);
    return keyed;
}

} // namespace vantle
