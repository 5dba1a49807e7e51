#pragma once

#include "Row.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantle::db {

class ChangeTracker;

// One prepared statement and what is known about it.
struct PreparedStatement {
    PreparedStatement() = default;
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    ~PreparedStatement(); // finalizes

    sqlite3_stmt* handle = nullptr;
    QString sql;
    std::vector<std::string> schemaTargets; // tables it drops or alters
    std::shared_ptr<const Row::Columns> columns;
    int columnsAtReprepare = -1; // SQLite re-prepares after schema changes
    quint64 lastUse = 0;
    bool inUse = false;
    std::vector<QByteArray> buffers; // bound texts (UTF-8) and blobs, reused

    // Result column names, shared by every row the statement returns.
    const std::shared_ptr<const Row::Columns>& columnNames();
};

// Prepared statements of one connection, kept by SQL text so a statement run
// again skips parsing. A statement already in use (a query run from inside the
// row callback of the same query) is prepared afresh for the inner use.
class StatementCache {
public:
    StatementCache(sqlite3* db, ChangeTracker& tracker, int capacity = 64);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Hands out a statement, resets it when released.
    class Lease {
    public:
        Lease(StatementCache* cache, PreparedStatement* statement, bool owned)
            : m_cache(cache), m_statement(statement), m_owned(owned) {}
        Lease(Lease&& other) noexcept
            : m_cache(other.m_cache), m_statement(std::exchange(other.m_statement, nullptr)),
              m_owned(other.m_owned) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        PreparedStatement& operator*() const { return *m_statement; }
        PreparedStatement* operator->() const { return m_statement; }

    private:
        StatementCache* m_cache;
        PreparedStatement* m_statement;
        bool m_owned;
    };

    // Throws SqlError when the text does not compile, holds no statement, or
    // holds more than one.
    Lease acquire(const QString& sql);
    // Prepares the first statement of `utf8` from `offset` without caching it
    // and moves `offset` past it; null when only blanks or comments remain.
    std::unique_ptr<PreparedStatement> prepareNext(const QByteArray& utf8, qsizetype& offset);

    sqlite3* db() const { return m_db; }
    void clear();

private:
    PreparedStatement* find(const QString& sql);
    std::unique_ptr<PreparedStatement> prepare(const QString& sql, bool persistent);
    void release(PreparedStatement* statement, bool owned);
    void evictIfFull();

    sqlite3* m_db;
    ChangeTracker& m_tracker;
    int m_capacity;
    quint64 m_clock = 0;
    std::unordered_map<QString, std::unique_ptr<PreparedStatement>> m_statements;
    std::array<PreparedStatement*, 8> m_recent{}; // looked up by text pointer first
    size_t m_nextRecent = 0;
};

} // namespace vantle::db
