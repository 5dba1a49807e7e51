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

class ChangeTracker;
class StatementCache;

// The one SQLite connection, as seen inside Database::read/write and inside a
// migration. Only those hand it out, with the database lock held.
// Every call throws SqlError on failure. Statements are kept prepared by SQL
// text, so running the same text again costs no parsing.
class Connection {
public:
    // Runs one statement with positional parameters (?1, ?2 … or ?). The
    // number of parameters must match the statement's.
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

    // False inside Database::read: statements that would change the database
    // throw SqlError (SQLITE_READONLY) there.
    bool isWritable() const { return m_writable; }

    sqlite3* handle() const;

private:
    friend class Database;
    Connection(StatementCache& cache, ChangeTracker& tracker, bool writable)
        : m_cache(&cache), m_tracker(&tracker), m_writable(writable) {}
    // Runs `sql` to its end, or until `onRow` returns false.
    template <typename OnRow>
    void run(const QString& sql, const Params& params, OnRow&& onRow);

    StatementCache* m_cache;
    ChangeTracker* m_tracker;
    bool m_writable;
};

// `name` as an SQL identifier in double quotes.
QString quotedIdentifier(const QString& name);

} // namespace vantle::db
