#pragma once

#include "platform/Error.h"

#include <QHashFunctions>
#include <QString>

namespace vantle {

// Errors of the board database layer. Besides the four plain cases it carries
// the case of a database file SQLite cannot read (corrupt, or not a database
// at all), keeping SQLite's extended result code and the file's path so the
// store can tell the user which file is damaged.
class DatabaseError : public Error {
public:
    enum class Kind {
        noInboxColumn,
        noStandardColumn,
        cardNotFound,
        encodingError,
        unreadableDatabase,
        // A card id or file name that is not a single path component.
        invalidAttachmentName,
    };

    explicit DatabaseError(Kind kind);
    static DatabaseError unreadableDatabase(int sqliteExtendedCode, QString path, QString sqliteMessage);

    Kind kind() const { return m_kind; }
    // SQLite's extended result code; 0 for the plain cases.
    int sqliteCode() const { return m_sqliteCode; }
    // The low 8 bits of sqliteCode(): 11 (malformed) or 26 (not a database).
    int primaryCode() const { return m_sqliteCode & 0xff; }
    // The database file; empty for the plain cases.
    const QString& path() const { return m_path; }

    // True for SQLite's "database disk image is malformed" (11) and "file is
    // not a database" (26).
    static bool isUnreadableCode(int sqliteExtendedCode);

    friend bool operator==(const DatabaseError& a, const DatabaseError& b) {
        return a.m_kind == b.m_kind && a.m_sqliteCode == b.m_sqliteCode && a.m_path == b.m_path;
    }

private:
    DatabaseError(Kind kind, QString description, int sqliteCode, QString path);

    Kind m_kind;
    int m_sqliteCode = 0;
    QString m_path;
};

inline size_t qHash(const DatabaseError& error, size_t seed = 0) noexcept {
    return qHashMulti(seed, static_cast<int>(error.kind()), error.sqliteCode(), error.path());
}

} // namespace vantle
