#pragma once

#include "Row.h"
#include "SqlValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace vantle::db {

// The one SQLite connection, as seen inside Database::read/write and inside a
// migration. Only those hand it out, with the database lock held.
// Every call throws SqlError on failure.
class Connection {
public:
    explicit Connection(sqlite3* handle) : m_db(handle) {}

    // Runs one statement with positional parameters (?1, ?2 … or ?).
    void execute(const QString& sql, const Params& params = {});
    // Runs several statements without parameters.
    void executeScript(const QString& sql);
    std::vector<Row> query(const QString& sql, const Params& params = {});
    std::optional<Row> queryOne(const QString& sql, const Params& params = {});
    // Calls `onRow` for each row without collecting them.
    void forEach(const QString& sql, const Params& params, const std::function<void(const Row&)>& onRow);
    // The first column of the first row, or NULL.
    SqlValue scalar(const QString& sql, const Params& params = {});

    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    qint64 lastInsertRowId() const;

    bool tableExists(const QString& table);
    // Column names of `table` from PRAGMA table_info, in table order.
    QStringList tableColumns(const QString& table);
    // CREATE TABLE <table> (<columnDefinitions joined with ", ">).
    void createTable(const QString& table, const QStringList& columnDefinitions);
    void addColumn(const QString& table, const QString& columnDefinition);
    void dropTable(const QString& table);

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db;
};

} // namespace vantle::db
