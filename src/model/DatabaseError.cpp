/*
 * Builds the database layer's errors, pairing a kind with a description, and for an unreadable
 * file also with SQLite's code and the path.
 */
#include "DatabaseError.h"

namespace vantle {

namespace {
QString plainDescription(DatabaseError::Kind kind) {
    switch (kind) {
    case DatabaseError::Kind::noInboxColumn:
        return QStringLiteral("No Inbox column");
    case DatabaseError::Kind::noStandardColumn:
        return QStringLiteral("No standard column");
    case DatabaseError::Kind::cardNotFound:
        return QStringLiteral("Card not found");
    case DatabaseError::Kind::encodingError:
        return QStringLiteral("Encoding error");
    case DatabaseError::Kind::invalidAttachmentName:
        return QStringLiteral("Invalid attachment name");
    // Leaves the switch for the text below, which also gives the function a return value after the
    // switch. With no default label, compilers can warn about a kind left out.
    case DatabaseError::Kind::unreadableDatabase:
        break;
    }
    return QStringLiteral("The database file cannot be read");
}
} // namespace

DatabaseError::DatabaseError(Kind kind) : DatabaseError(kind, plainDescription(kind), 0, {}) {}

DatabaseError::DatabaseError(Kind kind, QString description, int sqliteCode, QString path)
    : Error(std::move(description)), m_kind(kind), m_sqliteCode(sqliteCode), m_path(std::move(path)) {}

DatabaseError DatabaseError::unreadableDatabase(int sqliteExtendedCode, QString path, QString sqliteMessage) {
    // SQLite's own message wins; the fixed text is used only when that message is empty.
    QString description = sqliteMessage.isEmpty() ? plainDescription(Kind::unreadableDatabase) : sqliteMessage;
    return DatabaseError(Kind::unreadableDatabase, std::move(description), sqliteExtendedCode, std::move(path));
}

bool DatabaseError::isUnreadableCode(int sqliteExtendedCode) {
    // The low byte holds the primary code and the higher bits the detail. For example, 267 is 256
    // + 11, so it counts as malformed.
    const int primary = sqliteExtendedCode & 0xff;
    return primary == 11 || primary == 26;
}

} // namespace vantle
