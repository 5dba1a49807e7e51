#pragma once

#include "platform/Error.h"

struct sqlite3;

namespace vantle::db {

// A failure reported by SQLite. Keeps the extended result code, so callers can
// tell, for example, SQLITE_CORRUPT (11) or SQLITE_NOTADB (26) apart
// (`primaryCode()` masks the extended bits off). The description is
// "SQLite error <extended code>: <SQLite's message>".
class SqlError : public Error {
public:
    SqlError(int extendedCode, QString message, QString sql = {})
        : Error(QStringLiteral("SQLite error %1: %2").arg(extendedCode).arg(message)), m_code(extendedCode),
          m_message(std::move(message)), m_sql(std::move(sql)) {}

    // The error SQLite holds for `db` after a call returned `code`.
    static SqlError fromConnection(sqlite3* db, int code, QString sql = {});

    int extendedCode() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    // SQLite's own message, without the code.
    const QString& message() const { return m_message; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_message;
    QString m_sql;
};

} // namespace vantle::db
