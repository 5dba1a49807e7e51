/*
 * Opens the board database and migrates it before the constructor returns, turning SQLite's report
 * of a damaged file into a DatabaseError that names the file.
 */
#include "DatabaseManager.h"

#include "DatabaseError.h"
#include "Migrations.h"

#include "platform/AppPaths.h"
#include "platform/Error.h"

#include <QDir>

namespace vantle {

namespace {
std::unique_ptr<db::Database> openOnDisk() {
    const QString folder = AppPaths::dataDir();
    // Checked before opening, so a missing folder is reported by its path.
    if (!QDir(folder).exists())
        throw Error(QStringLiteral("Couldn't create the folder %1").arg(folder));
    return db::Database::open(DatabaseManager::databasePath());
}
} // namespace

QString DatabaseManager::databasePath() { return AppPaths::dataDir() + QStringLiteral("/vantle.db"); }

DatabaseManager::DatabaseManager(bool inMemory) {
    try {
        m_db = inMemory ? db::Database::openInMemory() : openOnDisk();
        // Must stay inside the try: SQLite can open a damaged file without complaint and fail only
        // at the first statement that reads it.
        migrations::runBoardMigrations(*m_db);
    } catch (const db::SqlError& error) {
        // A damaged file is reported as such, never replaced or rebuilt.
        if (!inMemory && DatabaseError::isUnreadableCode(error.extendedCode()))
            throw DatabaseError::unreadableDatabase(error.extendedCode(), databasePath(), error.description());
        // Rethrows the original SqlError, for other codes and for any failure in memory.
        throw;
    }
}

DatabaseManager::~DatabaseManager() = default;

} // namespace vantle
