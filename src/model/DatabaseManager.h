#pragma once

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

    // -- End of cards, columns, card events and history --

    // -- File index, card-file links, tags, file tags, sync queue and file shares --

    // -- End of file index, card-file links, tags, file tags, sync queue and file shares --

private:
    std::unique_ptr<db::Database> m_db;
};

} // namespace vantle
