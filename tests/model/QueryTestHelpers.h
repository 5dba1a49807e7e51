#pragma once

#include "db/Database.h"

#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <functional>

namespace vantle::test {

// Lowers SQLite's limit on bound parameters to the 999 of older builds, so a
// statement binding one parameter per id fails unless its list is split.
inline void limitBoundParameters(db::Database& database, int limit = 999) {
    database.read(
        [&](db::Connection& conn) { sqlite3_limit(conn.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit); });
}

// One text field of each item, in list order: fieldTexts(files, &FileEntry::title).
template <typename T, typename Field> QStringList fieldTexts(const QList<T>& items, Field field) {
    QStringList texts;
    texts.reserve(items.size());
    for (const T& item : items)
        texts << std::invoke(field, item);
    return texts;
}

} // namespace vantle::test
