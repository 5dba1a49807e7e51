#pragma once

#include "Card.h"
#include "CardEvent.h"
#include "Column.h"
#include "FileEntry.h"
#include "FileShare.h"
#include "SyncEventRecord.h"
#include "Tag.h"

#include "db/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantle {

// The one owner of the board database. Opening brings the schema up to date
// (all board migrations run before the constructor returns); every statement
// of the program then runs through dbQueue().
//
// Opening throws DatabaseError (kind unreadableDatabase, with SQLite's result
// code 11 or 26 and the file's path) when the file exists but is not a
// readable database; other failures throw db::SqlError or vantle::Error.
class DatabaseManager {
public:
    // `inMemory` opens a new private database in memory; otherwise the file
    // vantle.db in the data folder, created when missing.
    explicit DatabaseManager(bool inMemory);
    ~DatabaseManager();

    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The board database file: $XDG_DATA_HOME/vantle/vantle.db.
    static QString databasePath();

    db::Database& dbQueue() const { return *m_db; }

    // ---- Tag loaders: run inside the caller's read ----

    // The card's tags in the card's order.
    static QList<Tag> fetchCardTags(db::Connection& conn, const QString& cardId);
    // Tags of each given card in card order; cards without tags have no entry.
    static QHash<QString, QList<Tag>> fetchTagsByCard(db::Connection& conn, const QStringList& cardIds);
    // Tags of every card that has tags.
    static QHash<QString, QList<Tag>> fetchAllCardTags(db::Connection& conn);

    // ---- Board queries and writes ----

    // -- Cards, columns, card events and history --
    //
    // Each operation is one access: a read, or one write transaction that
    // rolls back entirely when any step throws. Cards of a column are always
    // in card order (position, createdAt, id); columns by position.
    // Errors are db::SqlError, db::RecordNotFound and DecodeError unless a
    // DatabaseError is named.

    QList<Column> fetchColumns() const;
    // A taken id fails with SQLite's constraint error.
    void insertColumn(const Column& column);
    // Throws db::RecordNotFound when the column has no row.
    void updateColumn(const Column& column);
    // The column's cards go with it (ON DELETE CASCADE).
    void deleteColumn(const QString& id);
    // Positions 0, 1, 2 … in list order; an id without a row is passed over.
    void saveColumnOrder(const QList<Column>& columns);
    // The standard column with the lowest position.
    std::optional<QString> firstStandardColumnId() const;

    // Every card with its tags, in card order across all columns.
    QList<Card> fetchAllCards() const;
    // Cards grouped by column id; a column without cards has no entry.
    QHash<QString, QList<Card>> fetchCardsByColumn() const;
    QList<Card> fetchCards(const QString& columnId) const;
    // The same, inside the caller's read or write.
    static QList<Card> fetchCards(db::Connection& conn, const QString& columnId);
    // The first `limit` (≥ 0) cards in card order, of one column or of all, done
    // cards left out unless asked for; `total` counts every card that
    // matches. Only the cards returned are read whole.
    struct CardPage {
        QList<Card> cards;
        qint64 total = 0;
    };
    CardPage fetchCardPage(const std::optional<QString>& columnId, bool includeDone, qint64 limit) const;
    // Ids of every card, in card order across all columns, inside the
    // caller's read.
    static QStringList fetchCardIds(db::Connection& conn);
    // The cards of `ids` that exist, with their tags, in the order of `ids`,
    // inside the caller's read or write.
    static QList<Card> fetchCardsWithIds(db::Connection& conn, const QStringList& ids);
    std::optional<Card> fetchCard(const QString& id) const;
    // Whether any card id begins with "seed-" (ASCII case ignored).
    bool countSeedCards() const;
    qint64 countCards(const QString& columnId) const;

    // Card writes store the row only (tags and events are written elsewhere)
    // and set updatedAt to the time of the write.
    void insertCard(const Card& card);
    // Throws db::RecordNotFound when the card has no row.
    void updateCard(const Card& card);
    // Renumbers the card's column; a missing card is no error.
    void deleteCard(const QString& id);
    // Renumbers every column that still holds cards.
    void deleteCards(CardSource source);
    // Moves the card to `position` of `columnId` (beyond the end lands last,
    // negative first), sets its done flag for the columns it leaves and
    // enters, and renumbers both columns. A missing card is no error; a
    // missing column fails on the foreign key.
    void moveCard(const QString& id, const QString& columnId, qint64 position);
    // Stores each list's cards in that column at positions 0, 1, 2 …
    // Throws DatabaseError (cardNotFound) when a card has no row; then none
    // of the cards is written.
    void saveCards(const QList<std::pair<QString, QList<Card>>>& byColumn);
    // Adds a manual decision card at the end of the first standard column and
    // returns its id. Throws DatabaseError (noStandardColumn).
    QString createDecisionCard(const QString& title, const std::optional<QString>& description,
                               const std::optional<QString>& context);

    // The card's attachment list; a missing card has none.
    QList<CardAttachment> fetchAttachments(const QString& cardId) const;
    // Drops `filename` from the card's list and removes its file from the
    // card's attachments folder. Both names must be single path components:
    // otherwise DatabaseError (invalidAttachmentName), and a card without a
    // row gives DatabaseError (cardNotFound); in both cases nothing on disk
    // is touched. Creates no folder.
    void removeAttachment(const QString& cardId, const QString& filename);
    // The card's attachments folder, $XDG_DATA_HOME/vantle/attachments/<id>;
    // not created. Throws DatabaseError (invalidAttachmentName) for an id that
    // is not a single path component.
    static QString attachmentsDirectory(const QString& cardId);

    // Stores one history entry with a new id; callers ignore its errors.
    void insertCardEvent(const QString& cardId, CardEvent::Kind kind, CardEvent::Actor actor,
                         const std::optional<QString>& detail, double createdAt);
    // Stored entries, oldest first; rows of unknown kind or actor are left out.
    QList<CardEvent> fetchEvents(const QString& cardId) const;

    struct AgentSessionRow {
        QString id;
        double createdAt = 0;
    };
    QList<AgentSessionRow> fetchAgentSessionRows(const QString& cardId) const;

    // The history shown for a card: stored entries, plus a made-up "created"
    // entry from the card row and made-up session entries from agent_sessions
    // when no stored entry of that kind exists; oldest first.
    QList<CardEvent> fetchActivity(const QString& cardId) const;

    // The board store's narrow writes (DatabaseManagerStoreOps.cpp): each
    // changes only what the store's operation changes, so a field another
    // writer set meanwhile survives.

    // Moves the card into `columnId` and stores the card order the board
    // shows: `orders` pairs each touched column with its card ids in order.
    // Writes the moved card's column and done flag (from the types of the
    // columns it leaves and enters, as moveCard does) and positions only.
    // Ids a list names that are not in that column are passed over, cards a
    // list does not name keep their order among the rest, and every touched
    // column (also the one the database had the card in) is renumbered.
    // Throws DatabaseError (cardNotFound) when the card has no row.
    void moveCardInOrder(const QString& id, const QString& columnId,
                         const QList<std::pair<QString, QStringList>>& orders);
    // Appends every card of `fromColumnId`, in card order, after the last
    // card of `toColumnId`; only their column and position change. Returns
    // the moved cards as written.
    QList<Card> moveAllCards(const QString& fromColumnId, const QString& toColumnId);

    // -- End of cards, columns, card events and history --

    // -- File index, card-file links, tags, file tags, sync queue and file shares --
    //
    // Each operation is one access: a read, or one write transaction that
    // rolls back entirely when any step throws. Errors are db::SqlError,
    // db::RecordNotFound and DecodeError, thrown unchanged.

    // A taken id fails with SQLite's constraint error.
    void insertFileEntry(const FileEntry& entry);
    // Throws db::RecordNotFound when no row has the entry's id.
    void updateFileEntry(const FileEntry& entry);
    // The file's links and tag rows go with it; a missing id is no error.
    void deleteFileEntry(const QString& id);
    // A renamed directory of a registered folder, as relative paths.
    struct DirectoryRename {
        QString folderPath;
        QString oldRelative;
        QString newRelative;
    };
    // Repoints every row below each renamed directory in one write, so the
    // rows keep their ids (and with them links, tags and favourites).
    // Returns the rows as written.
    QList<FileEntry> renameIndexedDirectory(const QList<DirectoryRename>& renames);
    // Deletes every row of the folder in one write; returns their ids.
    QStringList deleteFolderEntries(const QString& folderPath);
    // Rows whose folderPath equals `folderPath` exactly; the database's order.
    QList<FileEntry> fetchFiles(const QString& folderPath) const;
    QList<FileEntry> fetchAllFiles() const;
    qint64 countFiles() const;
    std::optional<FileEntry> fetchFile(const QString& folderPath, const QString& relativePath) const;

    // Links a card and a file (both must exist). A pair linked before keeps
    // its first linkedAt; its isSource becomes the larger of old and new.
    void linkFile(const QString& cardId, const QString& fileId, bool isSource);
    // A missing pair is no error.
    void unlinkFile(const QString& cardId, const QString& fileId);
    // The card's linked files in the natural order of file_index.
    QList<FileEntry> fetchLinkedFiles(const QString& cardId) const;
    // Each linked card's files by title; cards without links have no entry.
    QHash<QString, QList<FileEntry>> fetchLinkedFilesByCard() const;
    // Each card's source file (a card with several keeps one of them).
    QHash<QString, FileEntry> fetchSourceFilesByCard() const;
    // Each linked file's cards with their tags, by card position.
    QHash<QString, QList<Card>> fetchLinkedCardsByFile() const;

    // The file's tags in their stored order.
    QList<Tag> fetchTags(const QString& fileId) const;
    // Tags of every file that has tags, each list in its stored order.
    QHash<QString, QList<Tag>> fetchTagsByFile() const;
    // The file's tags become `tagIds` at positions 0, 1, 2 …; an id named
    // twice counts once, in its first place.
    void replaceFileTags(const QString& fileId, const QStringList& tagIds);
    // The same, inside the caller's write.
    static void replaceFileTags(db::Connection& conn, const QString& fileId, const QStringList& tagIds);
    // Appends the tag after the file's last position; an existing link stays.
    void addFileTag(const QString& fileId, const QString& tagId);
    // Leaves the other positions as they are.
    void removeFileTag(const QString& fileId, const QString& tagId);
    // Files carrying every one of `tagIds` (an id named twice counts once),
    // ordered by lower-cased title; an empty list gives fetchAllFiles().
    QList<FileEntry> fetchFilesTaggedWithAll(const QStringList& tagIds) const;
    // One tag id per distinct normalised name, in order of first appearance:
    // an existing tag (its name matched with SQL's LOWER) keeps its name and
    // colour, a new one takes its colour from tagPalette. Blank names are
    // passed over. Either every new tag is stored or none.
    QStringList findOrCreateTagIds(const QStringList& names);
    // The same, inside the caller's write.
    static QStringList findOrCreateTagIds(db::Connection& conn, const QStringList& names);
    // Deletes every tag that no card and no file uses.
    void deleteOrphanTags();

    // A taken id fails with SQLite's constraint error.
    void insertSyncEvent(const SyncEventRecord& event);
    // Deletes the queued rows not yet sent for these rows of `tableName`.
    void deleteUnsyncedEvents(const QString& tableName, const QStringList& rowIds);

    // Stores the share; for a path shared before, the tokens and the last
    // sync are replaced and the first sharedAt stays. Times are stored as
    // whole seconds, the fraction cut off.
    void upsertFileShare(const FileShare& share);
    // A missing row is no error.
    void deleteFileShare(const QString& folderPath, const QString& relativePath);
    std::optional<FileShare> fetchFileShare(const QString& folderPath, const QString& relativePath) const;
    QList<FileShare> fetchAllFileShares() const;
    // Deletes the shares of files no longer indexed whose last sync is more
    // than seven days old; the public shares themselves stay.
    void pruneStaleFileShares();

    // -- End of file index, card-file links, tags, file tags, sync queue and file shares --

private:
    std::unique_ptr<db::Database> m_db;
};

} // namespace vantle
