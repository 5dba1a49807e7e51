#pragma once

#include "db/SqlError.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <ostream>

#include <sqlite3.h>

// Readable failure messages for the Qt types these tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(", ").toStdString() << ']';
}

template <typename T>
void PrintTo(const QSet<T>& set, std::ostream* out) {
    QStringList items(set.begin(), set.end());
    std::sort(items.begin(), items.end());
    *out << '{' << items.join(", ").toStdString() << '}';
}

namespace vantle::dbtest {

// The extended SQLite code of the SqlError `action` throws; SQLITE_OK when it
// throws none.
inline int extendedCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::SqlError& error) {
        return error.extendedCode();
    }
    return SQLITE_OK;
}

} // namespace vantle::dbtest
