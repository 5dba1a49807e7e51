/*
 * Brings in the tag tables, the priority of cards and the isSource mark of card files, then turns
 * the old JSON tag lists into tags and links. The schema part runs first because the import reads
 * and writes those tables. Each schema change checks for or tolerates what is already there. The
 * import goes card by card, finding or creating a tag for each usable name before it links the
 * two.
 */
#include "Migrations.h"

#include "TagName.h"

#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <optional>

namespace vantle::migrations {

namespace {

// The old tag list of a card: a JSON array of strings, else nothing.
std::optional<QStringList> legacyTagNames(const QString& tagsJson) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(tagsJson.toUtf8(), &error);
    // Text that does not parse, or parses to an object, gives nothing rather than an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& value : document.array()) {
        // One element that is not a string rejects the whole list: ["a", 1] yields nothing, not
        // "a".
        if (!value.isString())
            return std::nullopt;
        names << value.toString();
    }
    return names;
}

QString tagIdForName(db::Connection& conn, const QString& name) {
    // Looks for the name without regard to case before creating it, so cards listing "Work" and
    // "work" share one tag. The comparison is the same expression as in idx_tags_name.
    if (const auto row = conn.queryOne(QStringLiteral("SELECT id FROM tags WHERE LOWER(name) = LOWER(?)"), {name}))
        return row->text("id");
    // The old lists held colour texts, so an imported tag takes its own name
    // as its colour.
    const QString id = newUuidString();
    conn.execute(QStringLiteral("INSERT OR IGNORE INTO tags (id, name, color, createdAt)\nVALUES (?, ?, ?, ?)"),
                 {id, name, name, Clock::now()});
    return id;
}

void importLegacyTags(db::Connection& conn) {
    // The conditions only save work, since a null, empty or '[]' list would yield no links anyway.
    const auto cards = conn.query(QStringLiteral(
        "SELECT id, tagsJson FROM cards WHERE tagsJson IS NOT NULL AND tagsJson != '' AND tagsJson != '[]'"));
    for (const db::Row& card : cards) {
        const auto names = legacyTagNames(card.text("tagsJson"));
        if (!names)
            continue;
        // Starts afresh for each card: a name counts as a repeat only within one card's list.
        QSet<QString> seen;
        for (qint64 index = 0; index < names->size(); ++index) {
            const auto name = normalizedTagName(names->at(index));
            if (!name)
                continue;
            const QString key = name->toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // The position is the place in the old list, so dropped names leave gaps: "a", "A",
            // "b" become positions 0 and 2. The tag id is worked out before this statement runs,
            // so the tag row is there for the foreign key.
            conn.execute(QStringLiteral("INSERT OR IGNORE INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
                         {card.text("id"), tagIdForName(conn, *name), index});
        }
    }
}

} // namespace

void migratePriorityTagsIsSource(db::Connection& conn) {
    // SQLite has no "IF NOT EXISTS" for adding a column, so the column list is looked at first.
    if (!conn.tableColumns(QStringLiteral("cards")).contains(QStringLiteral("priority")))
        conn.execute(QStringLiteral("ALTER TABLE cards ADD COLUMN priority TEXT"));

    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tags (\n"
                                "    id TEXT PRIMARY KEY,\n"
                                "    name TEXT NOT NULL,\n"
                                "    color TEXT NOT NULL,\n"
                                "    createdAt REAL NOT NULL\n"
                                ")"));
    // Names are unique regardless of case, so "Work" cannot be added beside "work". The table has
    // no such constraint of its own, as SQLite takes an expression only in an index.
    conn.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_tags_name ON tags(LOWER(name))"));
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS card_tags (\n"
                                "    cardId TEXT NOT NULL,\n"
                                "    tagId TEXT NOT NULL,\n"
                                "    position INTEGER NOT NULL DEFAULT 0,\n"
                                "    PRIMARY KEY (cardId, tagId),\n"
                                "    FOREIGN KEY (cardId) REFERENCES cards(id) ON DELETE CASCADE,\n"
                                "    FOREIGN KEY (tagId) REFERENCES tags(id) ON DELETE CASCADE\n"
                                ")"));

    if (!conn.tableColumns(QStringLiteral("card_files")).contains(QStringLiteral("isSource")))
        conn.execute(QStringLiteral("ALTER TABLE card_files ADD COLUMN isSource INTEGER NOT NULL DEFAULT 0"));

    // Old tag lists are imported only into an empty card_tags.
    if (integerOrZero(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM card_tags"))) != 0)
        return;
    importLegacyTags(conn);
}

} // namespace vantle::migrations
