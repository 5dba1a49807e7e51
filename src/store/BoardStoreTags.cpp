// Tags of cards and files, and a card's priority.

#include "BoardStore.h"
#include "BoardStoreTagError.h"

#include "model/DatabaseManager.h"
#include "model/TagName.h"
#include "model/TagRecordRow.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {
// Throws emptyName when normalizing leaves no name. Callers run it before opening their write, so
// a rejected name never reaches the database.
QString requireTagName(const QString& name) {
    const std::optional<QString> normalized = normalizedTagName(name);
    if (!normalized)
        throw BoardStore::TagError::emptyName();
    return *normalized;
}

// The SQL passed in must return a column called cardId, since the rows are read by that name.
QStringList cardIdsWithTag(db::Connection& conn, const QString& sql, const db::Params& params) {
    QStringList ids;
    conn.forEach(sql, params, [&ids](const db::Row& row) { ids.append(row.text("cardId")); });
    return ids;
}
} // namespace

QList<Tag> BoardStore::allTags() const {
    return m_db->dbQueue().read([](db::Connection& conn) {
        QList<Tag> tags;
        conn.forEach(QStringLiteral("SELECT id, name, color, createdAt FROM tags ORDER BY LOWER(name) ASC"),
                     {}, [&tags](const db::Row& row) { tags.append(tagFromRow(row)); });
        return tags;
    });
}

// Search and insert share one write, so no other write through the queue can add the same name
// between them. If "Bug" is stored, asking for "bug" returns that tag with its stored spelling and
// colour; the color argument counts only for a new tag. Errors go to the caller.
Tag BoardStore::findOrCreateTag(const QString& name, const QString& color) {
    const QString normalized = requireTagName(name);
    return m_db->dbQueue().write([&](db::Connection& conn) {
        if (const auto row = conn.queryOne(
                QStringLiteral("SELECT id, name, color, createdAt FROM tags WHERE LOWER(name) = LOWER(?)"),
                {normalized}))
            return tagFromRow(*row);
        const TagRecord record{newUuidString(), normalized, color, Clock::now()};
        insertTagRecord(conn, record);
        return Tag{record.id, record.name, record.color, record.createdAt};
    });
}

void BoardStore::renameTag(const QString& id, const QString& name, const std::optional<QString>& color) {
    const QString normalized = requireTagName(name);
    m_db->dbQueue().write([&](db::Connection& conn) {
        // The tag's own id is left out, so changing only the case, "bug" to "Bug", is no conflict.
        // Throwing inside the write happens before either update has run.
        if (const auto other = conn.queryOne(QStringLiteral("SELECT id, name, color, createdAt FROM tags\n"
                                                            "WHERE LOWER(name) = LOWER(?) AND id != ?"),
                                             {normalized, id}))
            throw TagError::nameConflict(tagFromRow(*other));
        // Without a color the stored one is left untouched.
        if (color)
            conn.execute(QStringLiteral("UPDATE tags SET name = ?, color = ? WHERE id = ?"),
                         {normalized, *color, id});
        else
            conn.execute(QStringLiteral("UPDATE tags SET name = ? WHERE id = ?"), {normalized, id});
    });
}

// Moves the source's links to the target and deletes the source in one write, then reloads the
// cards concerned. A failure is shown as a toast and leaves the in-memory cards as they were.
void BoardStore::mergeTags(const QString& sourceId, const QString& targetId) {
    // Comes before the write, because refreshCardTags later replaces the in-memory cards, their
    // column included, with what the database holds.
    finishPendingMoves();
    QStringList cardIds;
    try {
        cardIds = m_db->dbQueue().write([&](db::Connection& conn) {
            // Collected before the deletes, while cards can still be found by the source id.
            const QStringList ids = cardIdsWithTag(
                conn, QStringLiteral("SELECT DISTINCT cardId FROM card_tags WHERE tagId = ? OR tagId = ?"),
                {sourceId, targetId});
            // A card with only the source at position 2 gets the target at position 2. Where the
            // card already has the target, the colliding row is ignored and the existing one keeps
            // its position.
            conn.execute(QStringLiteral("INSERT OR IGNORE INTO card_tags (cardId, tagId, position)\n"
                                        "SELECT cardId, ?, position FROM card_tags WHERE tagId = ?"),
                         {targetId, sourceId});
            // Must follow the copy above, which reads these rows.
            conn.execute(QStringLiteral("DELETE FROM card_tags WHERE tagId = ?"), {sourceId});
            // Files keep the meaning of their tag too: they carry the target
            // in the source's place.
            conn.execute(QStringLiteral("INSERT OR IGNORE INTO file_tags (fileId, tagId, position)\n"
                                        "SELECT fileId, ?, position FROM file_tags WHERE tagId = ?"),
                         {targetId, sourceId});
            conn.execute(QStringLiteral("DELETE FROM tags WHERE id = ?"), {sourceId});
            return ids;
        });
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't merge tags: "), error);
        return;
    }
    refreshCardTags(cardIds);
}

void BoardStore::deleteTag(const QString& id) {
    finishPendingMoves();
    QStringList cardIds;
    try {
        cardIds = m_db->dbQueue().write([&](db::Connection& conn) {
            // Read before the tag is deleted, so that the cards that carried it are still known
            // for the refresh.
            const QStringList ids = cardIdsWithTag(
                conn, QStringLiteral("SELECT DISTINCT cardId FROM card_tags WHERE tagId = ?"), {id});
            conn.execute(QStringLiteral("DELETE FROM tags WHERE id = ?"), {id});
            return ids;
        });
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't delete tag: "), error);
        return;
    }
    refreshCardTags(cardIds);
}

// Removes the link if it exists and adds it otherwise. The test and the change share one write, so
// the answer cannot go stale in between.
void BoardStore::toggleTag(const QString& cardId, const QString& tagId) {
    finishPendingMoves();
    try {
        m_db->dbQueue().write([&](db::Connection& conn) {
            const qint64 count =
                conn.queryOne(
                        QStringLiteral("SELECT COUNT(*) AS n FROM card_tags WHERE cardId = ? AND tagId = ?"),
                        {cardId, tagId})
                    ->integer("n");
            if (count >= 1) {
                conn.execute(QStringLiteral("DELETE FROM card_tags WHERE cardId = ? AND tagId = ?"),
                             {cardId, tagId});
                // Leaves only the lambda; the refresh at the end still runs.
                return;
            }
            // One past the highest position in use, not the number of tags: positions 0 and 3 give
            // 4. With no tags MAX is NULL, COALESCE turns it into -1, and the result is 0.
            const qint64 position =
                conn.queryOne(QStringLiteral("SELECT COALESCE(MAX(position), -1) + 1 AS next "
                                             "FROM card_tags WHERE cardId = ?"),
                              {cardId})
                    ->integer("next");
            conn.execute(QStringLiteral("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
                         {cardId, tagId, position});
        });
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't toggle tag: "), error);
        return;
    }
    refreshCardTags(cardId);
}

void BoardStore::setPriority(const QString& cardId, std::optional<Priority> priority) {
    finishPendingMoves();
    try {
        m_db->dbQueue().write([&](db::Connection& conn) {
            // No priority is stored as SQL NULL. The refresh afterwards reloads the whole card,
            // which brings the new value to the board as well.
            conn.execute(QStringLiteral("UPDATE cards SET priority = ? WHERE id = ?"),
                         {priority ? db::SqlValue(toString(*priority)) : db::SqlValue(), cardId});
        });
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't set priority: "), error);
        return;
    }
    refreshCardTags(cardId);
}

// Adding a link that is already there changes nothing. Errors reach the caller, and the in-memory
// card is not refreshed here.
void BoardStore::addTag(const QString& cardId, const QString& tagId) {
    m_db->dbQueue().write([&](db::Connection& conn) {
        conn.execute(
            QStringLiteral("INSERT OR IGNORE INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)"),
            {cardId, tagId, 0});
    });
}

void BoardStore::refreshCardTags(const QString& cardId) { refreshCardTags(QStringList{cardId}); }

// Reloads the cards and puts each in its place on the board. If the third of five reads throws,
// the first two are updated and the other three, absent from the hash, come out as empty and are
// taken off the board.
void BoardStore::refreshCardTags(const QStringList& cardIds) {
    QHash<QString, std::optional<Card>> fresh;
    try {
        m_db->dbQueue().read([&](db::Connection&) {
            for (const QString& cardId : cardIds)
                fresh.insert(cardId, m_db->fetchCard(cardId));
        });
    } catch (const std::exception&) {
        // Unreadable counts as gone.
    }
    bool changed = false;
    // The call stands left of ||, so it runs for each card; the other way round, the first change
    // would skip all the rest.
    for (const QString& cardId : cardIds)
        changed = placeFreshCard(cardId, fresh.value(cardId)) || changed;
    // One signal for the whole batch, after the last card is in place.
    if (changed)
        emit cardsByColumnChanged();
}

// Keeps m_cardsByColumn and m_cardColumnIndex in step for one card. Returns false only when there
// was nothing to remove; a replaced card counts as a change even if its content is the same.
bool BoardStore::placeFreshCard(const QString& cardId, const std::optional<Card>& fresh) {
    if (!fresh) {
        const auto column = m_cardColumnIndex.constFind(cardId);
        if (column == m_cardColumnIndex.cend())
            return false;
        // Copied out first, because removing the index entry invalidates the iterator it comes
        // from.
        const QString columnId = *column;
        m_cardColumnIndex.remove(cardId);
        // Uses find and not operator[], which would add an empty list for an unknown column.
        const auto cards = m_cardsByColumn.find(columnId);
        if (cards == m_cardsByColumn.end())
            return false;
        cards->removeIf([&cardId](const Card& card) { return card.id == cardId; });
        return true;
    }

    const std::optional<CardLocation> found = findCard(cardId);
    // In the same column the card is overwritten where it stands, so the order of the list does
    // not change.
    if (found && found->columnId == fresh->columnId) {
        m_cardsByColumn[found->columnId][found->index] = *fresh;
        return true;
    }
    // The card has changed column: it leaves the old list and goes to the end of the new one,
    // whatever its stored position says.
    if (found)
        m_cardsByColumn[found->columnId].removeAt(found->index);
    m_cardsByColumn[fresh->columnId].append(*fresh);
    m_cardColumnIndex.insert(cardId, fresh->columnId);
    return true;
}

} // namespace vantle
