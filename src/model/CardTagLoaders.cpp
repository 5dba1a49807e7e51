#include "DatabaseManager.h"

namespace vantle {

namespace {
Tag tagFromRow(const db::Row& row) {
    return Tag{row.text(QStringLiteral("id")), row.text(QStringLiteral("name")), row.text(QStringLiteral("color")),
               row.real(QStringLiteral("createdAt"))};
}

QHash<QString, QList<Tag>> groupByCard(const std::vector<db::Row>& rows) {
    QHash<QString, QList<Tag>> tagsByCard;
    for (const db::Row& row : rows)
        tagsByCard[row.text(QStringLiteral("cardId"))].append(tagFromRow(row));
    return tagsByCard;
}
} // namespace

QList<Tag> DatabaseManager::fetchCardTags(db::Connection& conn, const QString& cardId) {
    QList<Tag> tags;
    for (const db::Row& row : conn.query(QStringLiteral("SELECT tags.id, tags.name, tags.color, tags.createdAt\n"
                                                        "FROM tags\n"
                                                        "JOIN card_tags ON card_tags.tagId = tags.id\n"
                                                        "WHERE card_tags.cardId = ?\n"
                                                        "ORDER BY card_tags.position ASC"),
                                         {cardId}))
        tags.append(tagFromRow(row));
    return tags;
}

QHash<QString, QList<Tag>> DatabaseManager::fetchTagsByCard(db::Connection& conn, const QStringList& cardIds) {
    if (cardIds.isEmpty())
        return {};
    QStringList placeholders;
    db::Params params;
    params.reserve(cardIds.size());
    for (const QString& id : cardIds) {
        placeholders << QStringLiteral("?");
        params.emplace_back(id);
    }
    return groupByCard(conn.query(QStringLiteral("    SELECT ct.cardId, t.id, t.name, t.color, t.createdAt\n"
                                                 "    FROM card_tags ct\n"
                                                 "    JOIN tags t ON t.id = ct.tagId\n"
                                                 "    WHERE ct.cardId IN (") +
                                      placeholders.join(QLatin1Char(',')) +
                                      QStringLiteral(")\n"
                                                     "    ORDER BY ct.cardId, ct.position"),
                                  params));
}

QHash<QString, QList<Tag>> DatabaseManager::fetchAllCardTags(db::Connection& conn) {
    return groupByCard(conn.query(QStringLiteral("    SELECT ct.cardId, t.id, t.name, t.color, t.createdAt\n"
                                                 "    FROM card_tags ct\n"
                                                 "    JOIN tags t ON t.id = ct.tagId\n"
                                                 "    ORDER BY ct.cardId, ct.position")));
}

} // namespace vantle
