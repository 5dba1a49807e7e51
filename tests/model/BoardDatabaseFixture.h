#pragma once

#include "model/DatabaseManager.h"
#include "model/Migrations.h"

#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vantle::test {

// Runs the board migrations on `database` up to and including `lastIdentifier`.
inline void migrateThrough(db::Database& database, const QString& lastIdentifier) {
    auto all = migrations::boardMigrations(migrations::defaultNotesFolder(),
                                           std::make_shared<migrations::CreatedNoteFiles>());
    std::vector<db::Migration> prefix;
    for (auto& migration : all) {
        prefix.push_back(migration);
        if (migration.identifier == lastIdentifier) {
            database.migrate(prefix);
            return;
        }
    }
    throw std::invalid_argument("unknown migration");
}

// A board database file at the real path, brought to the state right after
// `lastIdentifier`, as an older version of the program left it.
inline std::unique_ptr<db::Database> boardDatabaseAt(const QString& lastIdentifier) {
    auto database = db::Database::open(DatabaseManager::databasePath());
    migrateThrough(*database, lastIdentifier);
    return database;
}

// Runs one statement in a write of its own.
inline void exec(db::Database& database, const QString& sql, const db::Params& params = {}) {
    database.write([&](db::Connection& conn) { conn.execute(sql, params); });
}

// Runs a PRAGMA outside any transaction (foreign_keys is fixed inside one).
inline void pragma(db::Database& database, const QString& sql) {
    database.read([&](db::Connection& conn) { conn.execute(sql); });
}

inline qint64 queryInteger(db::Database& database, const QString& sql, const db::Params& params = {}) {
    return database.read([&](db::Connection& conn) { return migrations::integerOrZero(conn.scalar(sql, params)); });
}

inline QStringList queryTexts(db::Database& database, const QString& sql, const db::Params& params = {}) {
    return database.read([&](db::Connection& conn) {
        QStringList texts;
        for (const db::Row& row : conn.query(sql, params)) {
            const QString column = row.columns().front();
            texts << (row.isNull(column) ? QStringLiteral("NULL") : row.text(column));
        }
        return texts;
    });
}

inline QString notesFolder() { return migrations::defaultNotesFolder(); }

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

inline QStringList notesFolderEntries() {
    return QDir(notesFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace vantle::test
