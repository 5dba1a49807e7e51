/*
 * Merges columns that share exactly the same title into one and moves their cards to it. Columns
 * are first grouped by title, then each group with repeats is ranked, its first column survives
 * and the others are deleted.
 */
#include "Migrations.h"

#include <QHash>

#include <algorithm>

namespace vantle::migrations {

namespace {
struct ColInfo {
    QString id;
    QString title;
    qint64 position = 0;
    qint64 cardCount = 0;
};
} // namespace

void dedupColumns(db::Connection& conn) {
    QList<QString> titles; // in first-seen order
    QHash<QString, QList<ColInfo>> groups;
    for (const db::Row& row : conn.query(QStringLiteral("SELECT id, title, position FROM columns ORDER BY position"))) {
        ColInfo column{row.text("id"), row.text("title"), row.integer("position")};
        if (!groups.contains(column.title))
            titles << column.title;
        groups[column.title] << column;
    }

    for (const QString& title : std::as_const(titles)) {
        QList<ColInfo>& group = groups[title];
        if (group.size() < 2)
            continue;
        for (ColInfo& column : group) {
            column.cardCount = integerOrZero(
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM cards WHERE columnId = ?"), {column.id}));
        }
        // More cards win, then the lower position. With 3, 5 and 5 cards at positions 0, 1 and 2,
        // the column at position 1 survives.
        std::stable_sort(group.begin(), group.end(), [](const ColInfo& a, const ColInfo& b) {
            if (a.cardCount != b.cardCount)
                return a.cardCount > b.cardCount;
            return a.position < b.position;
        });
        const QString survivor = group.first().id;
        for (qsizetype i = 1; i < group.size(); ++i) {
            // Cards must move before their column goes, because cards.columnId cascades on delete
            // and would take them along. They keep their position numbers, so numbers can repeat
            // within the survivor.
            conn.execute(QStringLiteral("UPDATE cards SET columnId = ? WHERE columnId = ?"), {survivor, group[i].id});
            conn.execute(QStringLiteral("DELETE FROM columns WHERE id = ?"), {group[i].id});
        }
    }
}

} // namespace vantle::migrations
