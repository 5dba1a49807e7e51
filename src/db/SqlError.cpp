#include "SqlError.h"

#include <sqlite3.h>

namespace vantle::db {

SqlError SqlError::fromConnection(sqlite3* db, int code, QString sql) {
    // The connection's code is the extended form of `code` only when both name
    // the same failure; otherwise its message would describe another one.
    if (db && (sqlite3_extended_errcode(db) & 0xff) == (code & 0xff))
        return SqlError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), std::move(sql));
    return SqlError(code, QString::fromUtf8(sqlite3_errstr(code)), std::move(sql));
}

} // namespace vantle::db
