#pragma once

#include "platform/Error.h"

namespace vantle::db {

// A failure reported by SQLite. Keeps the extended result code, so callers can
// tell, for example, SQLITE_CORRUPT (11) or SQLITE_NOTADB (26) apart
// (`primaryCode()` masks the extended bits off).
class SqlError : public Error {
public:
    SqlError(int extendedCode, QString message, QString sql = {})
        : Error(std::move(message)), m_code(extendedCode), m_sql(std::move(sql)) {}

    int extendedCode() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_sql;
};

} // namespace vantle::db
