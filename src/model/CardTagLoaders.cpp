/*
 * Loads the tags of one card, of a given set of cards, or of all cards, by joining card_tags with
 * tags. Each query sorts by the link's position, and rows are appended as they arrive, so the
 * lists come out in the card's own order without sorting here. The two loaders for several cards
 * return a hash keyed by card id. Because the joins are inner ones, a card without tags yields no
 * row and so gets no entry.
 */
#include "DatabaseManager.h"

#include "IdChunks.h"

namespace vantle {

namespace {
// Reads by column name, so each query below must deliver id, name, color and createdAt under
// exactly these names.
Tag tagFromRow(const db::Row& row) {
    return Tag{row.text(QStringLiteral("id")), row.text(QStringLiteral("name")),
               row.text(QStringLiteral("color")), row.real(QStringLiteral("createdAt"))};
}

// operator[] creates the list at a card's first tag, and later rows extend it.
void appendByCard(QHash<QString, QList<Tag>>& tagsByCard, const std::vector<db::Row>& rows) {
    for (const db::Row& row : rows)
        tagsByCard[row.text(QStringLiteral("cardId"))].append(tagFromRow(row));
}
} // namespace

QList<Tag> DatabaseManager::fetchCardTags(db::Connection& conn, const QString& cardId) {
    QList<Tag> tags;
    for (const db::Row& row :
         conn.query(QStringLiteral("SELECT tags.id, tags.name, tags.color, tags.createdAt\n"
                                   "FROM tags\n"
                                   "JOIN card_tags ON card_tags.tagId = tags.id\n"
                                   "WHERE card_tags.cardId = ?\n"
                                   "ORDER BY card_tags.position ASC"),
                    {cardId}))
        tags.append(tagFromRow(row));
    return tags;
}

QHash<QString, QList<Tag>> DatabaseManager::fetchTagsByCard(db::Connection& conn,
                                                            const QStringList& cardIds) {
    QHash<QString, QList<Tag>> tagsByCard;
    // Each id lands in one chunk only, so its tags stay in position order.
    for (const QStringList& chunk : idChunks(cardIds)) {
        // One bound value for each placeholder: both come from the same chunk, so the counts
        // agree.
        const db::Params params(chunk.cbegin(), chunk.cend());
        // Only the placeholders are joined into the SQL text; the ids themselves are bound.
        appendByCard(tagsByCard,
                     conn.query(QStringLiteral("    SELECT ct.cardId, t.id, t.name, t.color, t.createdAt\n"
                                               "    FROM card_tags ct\n"
                                               "    JOIN tags t ON t.id = ct.tagId\n"
                                               "    WHERE ct.cardId IN (") +
                                    placeholderList(chunk.size()) +
                                    QStringLiteral(")\n"
                                                   "    ORDER BY ct.cardId, ct.position"),
                                params));
    }
    return tagsByCard;
}

QHash<QString, QList<Tag>> DatabaseManager::fetchAllCardTags(db::Connection& conn) {
    QHash<QString, QList<Tag>> tagsByCard;
    // The rows come grouped by card: one lookup for each card's run of tags.
    QString lastCard;
    // Points into tagsByCard. Inserting into a QHash may move its values, so the pointer must be
    // fetched again after each insertion; the only insertion is the lookup that also sets it.
    QList<Tag>* tags = nullptr;
    // Sorting by cardId first keeps a card's rows together, and position then orders them within
    // the card.
    conn.forEach(QStringLiteral("    SELECT ct.cardId, t.id, t.name, t.color, t.createdAt\n"
                                "    FROM card_tags ct\n"
                                "    JOIN tags t ON t.id = ct.tagId\n"
                                "    ORDER BY ct.cardId, ct.position"),
                 {}, [&](const db::Row& row) {
                     QString cardId = row.text(QStringLiteral("cardId"));
                     // The null test covers the first row, when no card has been seen. Rows for
                     // cards A, A, B make two lookups and three appends.
                     if (!tags || cardId != lastCard) {
                         lastCard = std::move(cardId);
                         tags = &tagsByCard[lastCard];
                     }
                     tags->append(tagFromRow(row));
                 });
    return tagsByCard;
}

} // namespace vantle
