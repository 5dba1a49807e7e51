#pragma once

#include "db/Connection.h"

#include <QString>

namespace vantle {

// Renumbers the cards of one column 0, 1, 2 … in card order (position, then
// createdAt, then id). Every card of the column is written. Runs inside the
// caller's write; throws db::SqlError.
void resequenceColumnPositions(db::Connection& conn, const QString& columnId);

// Renumbers the cards of every column that holds a card.
void resequenceAllCardPositions(db::Connection& conn);

} // namespace vantle
