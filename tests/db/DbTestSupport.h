#pragma once

#include "db/SqlError.h"
#include "support/QtPrinters.h"

#include <functional>

#include <sqlite3.h>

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
