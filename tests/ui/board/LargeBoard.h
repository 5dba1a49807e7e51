/*
 * Fills a board database with a repeatable set of cards in a single write: it gathers the column
 * ids, tops them up to five, then derives each card's fields from a running number, so two runs on
 * equal databases insert the same rows.
 */
#pragma once

#include "db/Database.h"
#include "model/DatabaseManager.h"

#include <QStringList>

namespace vantle::test {

// 10,000 cards over five columns written straight into the database, as
// another writer would: 5,000 in the first standard column, 1,250 in each
// other, the Inbox's from meetings. Returns the column ids used, in order.
inline QStringList populateLargeBoard(DatabaseManager& db) {
    return db.dbQueue().write([](db::Connection& conn) {
        QStringList columns;
        QString inbox;
        // Position order decides which column later receives the 5,000 cards.
        for (const db::Row& row : conn.query(QStringLiteral("SELECT id, type FROM columns ORDER BY position"))) {
            if (row.text("type") == QStringLiteral("identified"))
                inbox = row.text("id");
            else
                columns << row.text("id");
        }
        // Ids continue from the current count: with two columns found, COLUMN-2 and COLUMN-3 are
        // added. Columns beyond four stay in the returned list but get no cards.
        while (columns.size() < 4) {
            const QString id = QStringLiteral("COLUMN-%1").arg(columns.size());
            conn.execute(QStringLiteral("INSERT INTO columns (id, title, position, createdAt, type) "
                                        "VALUES (?, 'Later', 10, 1.7e9, 'standard')"),
                         {id});
            columns << id;
        }
        // Index 0 must be the Inbox, since counts and fromMeeting below rely on it; without an
        // "identified" row it would be an empty id.
        columns.prepend(inbox);
        const int counts[] = {1250, 5000, 1250, 1250, 1250};
        // n runs on across columns to keep ids unique, while i restarts as the position in each.
        int n = 0;
        for (int c = 0; c < 5; ++c) {
            for (int i = 0; i < counts[c]; ++i, ++n) {
                const QString id = QStringLiteral("CARD-%1").arg(n, 5, 10, QLatin1Char('0'));
                const bool fromMeeting = c == 0;
                // Coprime divisors mix the traits. Card 1260, at position 10 of the second column,
                // gets the long title, no priority, a due date, type "task" and is done.
                conn.execute(QStringLiteral("INSERT INTO cards (id, columnId, title, position, source, priority, "
                                            "dueDate, cardType, isDone, createdAt, updatedAt, topicKey) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {id, columns[c],
                              n % 3 ? QStringLiteral("Card %1: follow up on the quarterly plan").arg(n)
                                    : QStringLiteral("Card %1: write the migration notes for the sync service and "
                                                     "send them to the team before the review")
                                          .arg(n),
                              i, fromMeeting ? "granola" : "manual",
                              n % 2 ? db::SqlValue("high") : db::SqlValue(),
                              n % 5 ? db::SqlValue() : db::SqlValue("2026-12-20"), n % 11 ? "task" : "decision",
                              !fromMeeting && n % 7 == 0, 1.7e9 + n, 1.7e9 + n,
                              fromMeeting ? db::SqlValue("Weekly sync") : db::SqlValue()});
            }
        }
        return columns;
    });
}

} // namespace vantle::test
