/*
 * Closes gaps and duplicates in card positions, one column at a time or for each column in use.
 */
#include "CardPositions.h"

namespace vantle {

void resequenceColumnPositions(db::Connection& conn, const QString& columnId) {
    // createdAt and id break ties, so cards sharing a position are always numbered the same way.
    const auto rows = conn.query(QStringLiteral("    SELECT id FROM cards\n"
                                                "    WHERE columnId = ?\n"
                                                "    ORDER BY position, createdAt, id"),
                                 {columnId});
    qint64 place = 0;
    // Positions 0, 2, 2, 7 become 0, 1, 2, 3.
    for (const db::Row& row : rows)
        conn.execute(QStringLiteral("UPDATE cards SET position = ? WHERE id = ?"), {place++, row.text("id")});
}

void resequenceAllCardPositions(db::Connection& conn) {
    const auto rows = conn.query(QStringLiteral("SELECT DISTINCT columnId FROM cards"));
    for (const db::Row& row : rows)
        resequenceColumnPositions(conn, row.text("columnId"));
}

} // namespace vantle
