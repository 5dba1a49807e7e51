#pragma once

#include "db/Database.h"

#include <sqlite3.h>

namespace vantle::test {

// Lowers SQLite's limit on bound parameters to the 999 of older builds, so a
// statement binding one parameter per id fails unless its list is split.
inline void limitBoundParameters(db::Database& database, int limit = 999) {
    database.read([&](db::Connection& conn) { sqlite3_limit(conn.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit); });
}

} // namespace vantle::test
