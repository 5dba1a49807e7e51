// Card and column queries of DatabaseManager.

#include "DatabaseManager.h"

#include "CardPositions.h"
#include "CardRecord.h"
#include "ColumnRecord.h"
#include "DatabaseError.h"
#include "DueDate.h"
#include "IdChunks.h"
#include "Migrations.h"

#include "db/RecordNotFound.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {

// Positions decide which column is first: standard columns at positions 2 and 5 give the one at 2.
// Columns of other types are passed over even when they stand further left.
const QString kFirstStandardColumn =
    QStringLiteral("SELECT id FROM columns WHERE type = 'standard' ORDER BY position LIMIT 1");

// Takes the caller's connection, so createDecisionCard can run it inside its own write while
// firstStandardColumnId wraps it in a read. An empty result means the board has no standard
// column.
std::optional<QString> firstStandardColumnIdIn(db::Connection& conn) {
    const auto row = conn.queryOne(kFirstStandardColumn);
    if (!row)
        return std::nullopt;
    return row->text(QStringLiteral("id"));
}

// An unknown column id counts as 0, the same as an empty column.
qint64 countCardsIn(db::Connection& conn, const QString& columnId) {
    const auto row =
        conn.queryOne(QStringLiteral("SELECT COUNT(*) as cnt FROM cards WHERE columnId = ?"), {columnId});
    return row ? migrations::integerOrZero(row->value(QStringLiteral("cnt"))) : 0;
}

// Whatever updatedAt the card carries is replaced by `now`, while createdAt is stored as the
// caller set it.
void insertCardIn(db::Connection& conn, const Card& card, double now) {
    CardRecord record(card);
    record.updatedAt = now;
    record.insert(conn);
}

// Three cases end up empty: no such column, a null type, and a type text that fromString doesn't
// know. moveCard depends on getting an empty value here instead of an error.
std::optional<ColumnType> columnTypeIn(db::Connection& conn, const QString& columnId) {
    const auto row = conn.queryOne(QStringLiteral("SELECT type FROM columns WHERE id = ?"), {columnId});
    if (!row || row->isNull(QStringLiteral("type")))
        return std::nullopt;
    return fromString<ColumnType>(row->text(QStringLiteral("type")));
}

} // namespace

// ---- Columns ----

QList<Column> DatabaseManager::fetchColumns() const {
    return m_db->read([](db::Connection& conn) {
        QList<Column> columns;
        for (const db::Row& row : conn.query(QStringLiteral("SELECT * FROM columns ORDER BY position")))
            columns.append(ColumnRecord::fromRow(row).toColumn());
        return columns;
    });
}

void DatabaseManager::insertColumn(const Column& column) {
    // The record, with its timestamp, is built before the write starts, so the transaction covers
    // only the insert itself.
    const ColumnRecord record(column, Clock::now());
    m_db->write([&](db::Connection& conn) { record.insert(conn); });
}

void DatabaseManager::updateColumn(const Column& column) {
    const ColumnRecord record(column, Clock::now());
    m_db->write([&](db::Connection& conn) { record.update(conn); });
}

void DatabaseManager::deleteColumn(const QString& id) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM columns WHERE id = ?"), {id});
    });
}

// Positions come from the place in the list, not from each column's own position field: a list of
// three gets 0, 1 and 2. A column left out keeps its old position and may then share a number with
// a listed one, so callers should pass the full list. An id without a row changes nothing.
void DatabaseManager::saveColumnOrder(const QList<Column>& columns) {
    const double now = Clock::now();
    m_db->write([&](db::Connection& conn) {
        qint64 position = 0;
        for (const Column& column : columns)
            conn.execute(QStringLiteral("UPDATE columns SET position = ?, updatedAt = ? WHERE id = ?"),
                         {position++, now, column.id});
    });
}

std::optional<QString> DatabaseManager::firstStandardColumnId() const {
    return m_db->read([](db::Connection& conn) { return firstStandardColumnIdIn(conn); });
}

// ---- Card reads ----

namespace {
// Every card with its tags, in card order, each handed to `onCard` as it is read.
template <typename OnCard> void readAllCards(db::Connection& conn, OnCard&& onCard) {
    // The tags of all cards are loaded once up front, which avoids a tag query for each card row.
    const QHash<QString, QList<Tag>> tagsByCard = DatabaseManager::fetchAllCardTags(conn);
    // A named empty list lets both branches of the conditional below refer to an existing list, so
    // the tags aren't copied just to choose between them.
    const QList<Tag> none;
    conn.forEach(QStringLiteral("SELECT * FROM cards ORDER BY position, createdAt, id"), {},
                 [&](const db::Row& row) {
                     CardRecord record = CardRecord::fromRow(row);
                     // The lookup reads record.id, so it has to come before the record is moved
                     // from on the next line.
                     const auto tags = tagsByCard.constFind(record.id);
                     onCard(std::move(record).toCard(tags == tagsByCard.cend() ? none : *tags));
                 });
}

// The cards matching `where` (with its `params`), with their tags, in card
// order; `limit` values are appended to `params` by the caller.
QList<Card> cardsWhere(db::Connection& conn, const QString& where, const db::Params& params) {
    // Rows are collected before any card is built, because the tag fetch needs the complete list
    // of ids.
    std::vector<CardRecord> records;
    QStringList ids;
    // `where` is glued straight onto the table name, so it must begin with a space. It also
    // carries the ORDER BY, and with it the order of the result.
    for (const db::Row& row : conn.query(QStringLiteral("SELECT * FROM cards") + where, params)) {
        records.push_back(CardRecord::fromRow(row));
        ids.append(records.back().id);
    }
    const QHash<QString, QList<Tag>> tagsByCard = DatabaseManager::fetchTagsByCard(conn, ids);
    QList<Card> cards;
    cards.reserve(qsizetype(records.size()));
    // Walking the records instead of the tag hash keeps the query's order. A card without tags
    // gets an empty list from value().
    for (const CardRecord& record : records)
        cards.append(record.toCard(tagsByCard.value(record.id)));
    return cards;
}
} // namespace

QList<Card> DatabaseManager::fetchAllCards() const {
    return m_db->read([](db::Connection& conn) {
        QList<Card> cards;
        readAllCards(conn, [&](Card&& card) { cards.append(std::move(card)); });
        return cards;
    });
}

QHash<QString, QList<Card>> DatabaseManager::fetchCardsByColumn() const {
    // The cards arrive in card order, and grouping keeps it within each
    // column, so no column needs sorting again.
    return m_db->read([](db::Connection& conn) {
        // A column without cards has no key in the result, so callers must treat a missing key as
        // an empty column.
        QHash<QString, QList<Card>> byColumn;
        QString lastColumn;
        // Points into byColumn. Inserting another key may move the hash's values, so the pointer
        // is only used until the next operator[] call, which replaces it. Cards arriving from
        // columns A, A, B, A cause three lookups. The null check covers the first card, whose
        // columnId could equal the still empty lastColumn.
        QList<Card>* cards = nullptr;
        readAllCards(conn, [&](Card&& card) {
            // Neighbours in card order often share a column: one lookup for a run of them.
            if (!cards || card.columnId != lastColumn) {
                lastColumn = card.columnId;
                cards = &byColumn[lastColumn];
            }
            cards->append(std::move(card));
        });
        return byColumn;
    });
}

QList<Card> DatabaseManager::fetchCards(const QString& columnId) const {
    return m_db->read([&](db::Connection& conn) { return fetchCards(conn, columnId); });
}

// For callers that already hold a connection and need the cards to match the rest of their
// transaction.
QList<Card> DatabaseManager::fetchCards(db::Connection& conn, const QString& columnId) {
    return cardsWhere(conn, QStringLiteral(" WHERE columnId = ? ORDER BY position, createdAt, id"), {columnId});
}

DatabaseManager::CardPage DatabaseManager::fetchCardPage(const std::optional<QString>& columnId, bool includeDone,
                                                         qint64 limit) const {
    // The always-true condition lets each optional filter add itself with AND, whether or not
    // another came before it.
    QString where = QStringLiteral(" WHERE 1");
    db::Params params;
    if (columnId) {
        where += QStringLiteral(" AND columnId = ?");
        params.push_back(*columnId);
    }
    if (!includeDone)
        where += QStringLiteral(" AND isDone = 0");
    // Page and total come from the same read, so they describe the same state. With a limit of 50,
    // 12 returned cards mean a total of 12 without a second query, while 50 returned cards leave
    // the total open and the count runs.
    return m_db->read([&](db::Connection& conn) {
        CardPage page;
        // The limit goes into a copy, because the count query reuses `params` and has no
        // placeholder for it.
        db::Params limited = params;
        limited.push_back(limit);
        page.cards = cardsWhere(conn, where + QStringLiteral(" ORDER BY position, createdAt, id LIMIT ?"), limited);
        // A page that came back short holds every match.
        page.total = page.cards.size() < limit
                         ? page.cards.size()
                         : migrations::integerOrZero(
                               conn.scalar(QStringLiteral("SELECT COUNT(*) FROM cards") + where, params));
        return page;
    });
}

QStringList DatabaseManager::fetchCardIds(db::Connection& conn) {
    QStringList ids;
    conn.forEach(QStringLiteral("SELECT id FROM cards ORDER BY position, createdAt, id"), {},
                 [&](const db::Row& row) { ids.append(row.text(QStringLiteral("id"))); });
    return ids;
}

// The result follows the order of `ids`, not card order. Ids without a card are skipped and a
// repeated id yields its card again: c, a, x, a gives c, a, a when x doesn't exist.
QList<Card> DatabaseManager::fetchCardsWithIds(db::Connection& conn, const QStringList& ids) {
    QHash<QString, CardRecord> records;
    for (const QStringList& chunk : idChunks(ids)) {
        // Each chunk is a query of its own, with one bound value for each placeholder.
        const db::Params params(chunk.cbegin(), chunk.cend());
        for (const db::Row& row : conn.query(QStringLiteral("SELECT * FROM cards WHERE id IN (") +
                                                 placeholderList(chunk.size()) + QStringLiteral(")"),
                                             params)) {
            CardRecord record = CardRecord::fromRow(row);
            // The key is copied out first, so it doesn't depend on a record that is being handed
            // over.
            const QString id = record.id;
            records.insert(id, std::move(record));
        }
    }
    const QHash<QString, QList<Tag>> tagsByCard = fetchTagsByCard(conn, records.keys());
    QList<Card> cards;
    cards.reserve(records.size());
    // An IN query promises no order, so the requested order is restored here by looking up each
    // id.
    for (const QString& id : ids) {
        const auto record = records.constFind(id);
        if (record != records.cend())
            cards.append(record->toCard(tagsByCard.value(id)));
    }
    return cards;
}

std::optional<Card> DatabaseManager::fetchCard(const QString& id) const {
    return m_db->read([&](db::Connection& conn) -> std::optional<Card> {
        const auto row = conn.queryOne(QStringLiteral("SELECT * FROM cards WHERE id = ?"), {id});
        if (!row)
            return std::nullopt;
        return CardRecord::fromRow(*row).toCard(fetchCardTags(conn, id));
    });
}

// Tells only whether there is a card whose id starts with "seed-": one such card and twenty both
// give true.
bool DatabaseManager::countSeedCards() const {
    return m_db->read([](db::Connection& conn) {
        return migrations::integerOrZero(
                   conn.scalar(QStringLiteral("SELECT COUNT(*) FROM cards WHERE id LIKE 'seed-%'"))) > 0;
    });
}

qint64 DatabaseManager::countCards(const QString& columnId) const {
    return m_db->read([&](db::Connection& conn) { return countCardsIn(conn, columnId); });
}

// ---- Card writes ----

void DatabaseManager::insertCard(const Card& card) {
    const double now = Clock::now();
    m_db->write([&](db::Connection& conn) { insertCardIn(conn, card, now); });
}

void DatabaseManager::updateCard(const Card& card) {
    // The whole record is written, so the caller's card must be complete, not just hold the
    // changed fields. Its updatedAt is ignored in favour of the current time.
    CardRecord record(card);
    record.updatedAt = Clock::now();
    m_db->write([&](db::Connection& conn) { record.update(conn); });
}

void DatabaseManager::deleteCard(const QString& id) {
    m_db->write([&](db::Connection& conn) {
        // The column has to be read before the delete, since afterwards no row tells which column
        // to resequence. For an unknown id the delete matches nothing and no column is touched.
        const auto row = conn.queryOne(QStringLiteral("SELECT columnId FROM cards WHERE id = ?"), {id});
        conn.execute(QStringLiteral("DELETE FROM cards WHERE id = ?"), {id});
        if (row)
            resequenceColumnPositions(conn, row->text(QStringLiteral("columnId")));
    });
}

void DatabaseManager::deleteCards(CardSource source) {
    m_db->write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM cards WHERE source = ?"), {toString(source)});
        // The deleted cards may have been spread over many columns, so every column is resequenced
        // instead of a single one.
        resequenceAllCardPositions(conn);
    });
}

// `position` refers to the numbering before the move. With A, B, C, D at 0 to 3, moving A to 2 in
// the same column shifts C and D to 3 and 4 and puts A at 2, so A lands between B and C.
void DatabaseManager::moveCard(const QString& id, const QString& columnId, qint64 position) {
    const double now = Clock::now();
    m_db->write([&](db::Connection& conn) {
        const auto existing =
            conn.queryOne(QStringLiteral("SELECT columnId, isDone FROM cards WHERE id = ?"), {id});
        // A card that no longer exists makes the move a silent no-op, unlike saveCards, which
        // throws.
        if (!existing)
            return;
        const QString fromColumnId = existing->text(QStringLiteral("columnId"));
        const std::optional<ColumnType> fromType = columnTypeIn(conn, fromColumnId);
        // A target without a known type counts as a column that is not done.
        const ColumnType toType = columnTypeIn(conn, columnId).value_or(ColumnType::standard);
        // The done flag depends on the old flag and both column types, so these are read before
        // the update overwrites columnId and isDone.
        const bool isDone = isDoneAfterMove(existing->boolean(QStringLiteral("isDone")), fromType, toType);

        // Opens a slot at `position`. The moved card is left out because the next statement sets
        // its position outright.
        conn.execute(QStringLiteral("UPDATE cards SET position = position + 1\n"
                                    "WHERE columnId = ? AND position >= ? AND id <> ?"),
                     {columnId, position, id});
        conn.execute(QStringLiteral("UPDATE cards\n"
                                    "SET columnId = ?, position = ?, isDone = ?, updatedAt = ?\n"
                                    "WHERE id = ?"),
                     {columnId, position, isDone, now, id});
        // The source column may now have a gap, and the target may have one too if `position` lay
        // beyond its end. Within one column both calls name the same column.
        resequenceColumnPositions(conn, fromColumnId);
        resequenceColumnPositions(conn, columnId);
    });
}

// The list a card sits in and its place there win over the card's own columnId and position. All
// other fields are written as given, and cards not listed keep their rows unchanged.
void DatabaseManager::saveCards(const QList<std::pair<QString, QList<Card>>>& byColumn) {
    const double now = Clock::now();
    m_db->write([&](db::Connection& conn) {
        for (const auto& [columnId, cards] : byColumn) {
            // Numbering starts again at 0 for each column.
            qint64 position = 0;
            for (const Card& card : cards) {
                CardRecord record(card);
                record.columnId = columnId;
                record.position = position++;
                record.updatedAt = now;
                // Callers get this layer's own error for a missing card. It is thrown inside the
                // write, so the cards already updated roll back as well.
                try {
                    record.update(conn);
                } catch (const db::RecordNotFound&) {
                    throw DatabaseError(DatabaseError::Kind::cardNotFound);
                }
            }
        }
    });
}

QString DatabaseManager::createDecisionCard(const QString& title, const std::optional<QString>& description,
                                            const std::optional<QString>& context) {
    const double now = Clock::now();
    // One write: no other writer can fill or remove the column between the
    // count and the insert.
    return m_db->write([&](db::Connection& conn) {
        const std::optional<QString> columnId = firstStandardColumnIdIn(conn);
        if (!columnId)
            throw DatabaseError(DatabaseError::Kind::noStandardColumn);
        Card card;
        card.id = newUuidString();
        card.columnId = *columnId;
        card.title = title;
        card.description = description;
        card.context = context;
        // Positions count from 0, so the number of cards is the next free one: a column holding 0,
        // 1 and 2 gives the new card 3, at the end.
        card.position = countCardsIn(conn, *columnId);
        card.source = CardSource::manual;
        card.cardType = CardType::decision;
        // The same `now` goes to insertCardIn, so a new card starts with equal createdAt and
        // updatedAt.
        card.createdAt = now;
        insertCardIn(conn, card, now);
        return card.id;
    });
}

} // namespace vantle
