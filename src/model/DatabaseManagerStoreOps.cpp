// The board store's narrow card writes: only the fields a move changes.

#include "DatabaseManager.h"

#include "CardPositions.h"
#include "DatabaseError.h"
#include "DueDate.h"

#include "platform/Clock.h"

namespace vantle {

namespace {
// The value is null when the joined or selected column row does not exist, and the type is then
// unknown, not an error.
std::optional<ColumnType> columnType(const db::Row& row, const QString& column) {
    if (row.isNull(column))
        return std::nullopt;
    return fromString<ColumnType>(row.text(column));
}
} // namespace

// Moves one card, then writes the given card orders, then renumbers the columns involved. The
// card's columnId has to be updated before the orders are applied, because the position updates
// match on columnId and would otherwise pass over the moved card in its new column.
void DatabaseManager::moveCardInOrder(const QString& id, const QString& columnId,
                                      const QList<std::pair<QString, QStringList>>& orders) {
    const double now = Clock::now();
    m_db->write([&](db::Connection& conn) {
        // The LEFT JOIN still returns the card when its current column has no row; an inner join
        // would report such a card as not found.
        const auto existing =
            conn.queryOne(QStringLiteral("SELECT cards.columnId, cards.isDone, fromColumn.type AS fromType,\n"
                                         "       (SELECT type FROM columns WHERE id = ?) AS toType\n"
                                         "FROM cards\n"
                                         "LEFT JOIN columns AS fromColumn ON fromColumn.id = cards.columnId\n"
                                         "WHERE cards.id = ?"),
                          {columnId, id});
        // Thrown before the first UPDATE, so an unknown id changes nothing.
        if (!existing)
            throw DatabaseError(DatabaseError::Kind::cardNotFound);
        const QString storedColumnId = existing->text(QStringLiteral("columnId"));
        // A target without a known type counts as a column that is not done.
        const bool isDone = isDoneAfterMove(
            existing->boolean(QStringLiteral("isDone")), columnType(*existing, QStringLiteral("fromType")),
            columnType(*existing, QStringLiteral("toType")).value_or(ColumnType::standard));
        conn.execute(QStringLiteral("UPDATE cards SET columnId = ?, isDone = ?, updatedAt = ? WHERE id = ?"),
                     {columnId, isDone, now, id});

        // The old column is included even if `orders` omits it, because the card's departure
        // leaves a gap: 0, 1, 2 without the middle card is 0, 2. The target column is renumbered
        // only when `orders` names it or it is also the old one.
        QStringList touched{storedColumnId};
        for (const auto& [listColumnId, cardIds] : orders) {
            touched.append(listColumnId);
            qint64 position = 0;
            for (const QString& cardId : cardIds)
                conn.execute(QStringLiteral("UPDATE cards SET position = ? WHERE id = ? AND columnId = ?"),
                             {position++, cardId, listColumnId});
        }
        touched.removeDuplicates();
        for (const QString& touchedId : std::as_const(touched))
            resequenceColumnPositions(conn, touchedId);
    });
}

// Appends the cards behind those already in the target, in the order fetchCards gives them. Unlike
// moveCardInOrder, it leaves isDone as it is.
QList<Card> DatabaseManager::moveAllCards(const QString& fromColumnId, const QString& toColumnId) {
    const double now = Clock::now();
    return m_db->write([&](db::Connection& conn) {
        // A target with positions 0 to 3 starts the new cards at 4; an empty one starts at -1 + 1
        // = 0. The aggregate returns a row even for an empty column, so the result can be
        // dereferenced unchecked.
        qint64 position =
            conn.queryOne(QStringLiteral(
                              "SELECT COALESCE(MAX(position), -1) + 1 AS next FROM cards WHERE columnId = ?"),
                          {toColumnId})
                ->integer(QStringLiteral("next"));
        QList<Card> moved = fetchCards(conn, fromColumnId);
        for (Card& card : moved) {
            card.columnId = toColumnId;
            card.position = position++;
            conn.execute(
                QStringLiteral("UPDATE cards SET columnId = ?, position = ?, updatedAt = ? WHERE id = ?"),
                {card.columnId, card.position, now, card.id});
        }
        return moved;
    });
}

} // namespace vantle
