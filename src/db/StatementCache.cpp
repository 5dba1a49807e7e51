/*
 * Compiles SQL text into SQLite statements and keeps them for reuse. acquire() looks the text up,
 * prepares it on a miss and returns a Lease, whose destructor calls release() to reset the
 * statement and make it available again. m_statements owns the cached statements, while m_recent
 * holds plain pointers to some of them, so whatever removes a statement must clear its pointer
 * too. The cache has to outlive its leases.
 */
#include "StatementCache.h"

#include "ChangeTracker.h"
#include "SqlError.h"

#include <sqlite3.h>

#include <algorithm>

namespace vantle::db {

PreparedStatement::~PreparedStatement() {
    if (handle)
        sqlite3_finalize(handle);
}

// A schema change can alter the columns of a "SELECT *", so the names are read again once SQLite's
// re-prepare counter has moved. The list is replaced, never edited: rows holding the old one keep
// names that match their values.
const std::shared_ptr<const Row::Columns>& PreparedStatement::columnNames() {
    const int reprepared = sqlite3_stmt_status(handle, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!columns || reprepared != columnsAtReprepare) {
        QStringList names;
        const int count = sqlite3_column_count(handle);
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names.append(QString::fromUtf8(sqlite3_column_name(handle, i)));
        columns = std::make_shared<const Row::Columns>(std::move(names));
        columnsAtReprepare = reprepared;
    }
    return columns;
}

StatementCache::StatementCache(sqlite3* db, ChangeTracker& tracker, int capacity)
    : m_db(db), m_tracker(tracker), m_capacity(capacity) {}

StatementCache::~StatementCache() {
    clear();
}

// No lease on a cached statement may be outstanding, because its release would touch a destroyed
// statement.
void StatementCache::clear() {
    m_recent.fill(nullptr);
    m_statements.clear();
}

StatementCache::Lease::~Lease() {
    // A lease that was moved from holds null and releases nothing.
    if (m_statement)
        m_cache->release(m_statement, m_owned);
}

void StatementCache::release(PreparedStatement* statement, bool owned) {
    // The result is ignored: sqlite3_reset() repeats the error of the last step, which does not
    // mean the reset failed.
    sqlite3_reset(statement->handle);
    if (owned) {
        delete statement;
    } else {
        statement->inUse = false;
    }
}

PreparedStatement* StatementCache::find(const QString& sql) {
    // Callers mostly pass the same shared text (a QStringLiteral, a member)
    // each time: the same data pointer and size mean the same text, since a
    // shared string detaches before it changes. That spares hashing it.
    for (PreparedStatement* recent : m_recent) {
        if (recent && recent->sql.constData() == sql.constData() && recent->sql.size() == sql.size())
            return recent;
    }
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        return nullptr;
    // The slots are overwritten in turn, so a new entry replaces the one written longest ago.
    m_recent[m_nextRecent++ % m_recent.size()] = found->second.get();
    return found->second.get();
}

StatementCache::Lease StatementCache::acquire(const QString& sql) {
    PreparedStatement* statement = find(sql);
    // Resetting or rebinding the shared statement would disturb the query still running on it. The
    // nested use gets its own, which the lease deletes at the end.
    if (statement && statement->inUse)
        return Lease(this, prepare(sql, false).release(), true);
    if (!statement) {
        std::unique_ptr<PreparedStatement> fresh = prepare(sql, true);
        // Runs after prepare(), so text that does not compile pushes nothing out of the cache.
        evictIfFull();
        statement = fresh.get(); // its text shares the caller's data, see find()
        m_statements.emplace(sql, std::move(fresh));
        m_recent[m_nextRecent++ % m_recent.size()] = statement;
    }
    statement->inUse = true;
    statement->lastUse = ++m_clock;
    return Lease(this, statement, false);
}

void StatementCache::evictIfFull() {
    if (int(m_statements.size()) < m_capacity)
        return;
    // Picks the least recently used statement not in use. When all are in use none is evicted, and
    // the cache grows past its capacity.
    auto oldest = m_statements.end();
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (!it->second->inUse &&
            (oldest == m_statements.end() || it->second->lastUse < oldest->second->lastUse))
            oldest = it;
    }
    if (oldest != m_statements.end()) {
        // The recent slots must drop the pointer before erase() destroys the statement, or find()
        // would read freed memory.
        std::replace(m_recent.begin(), m_recent.end(), oldest->second.get(),
                     static_cast<PreparedStatement*>(nullptr));
        m_statements.erase(oldest);
    }
}

std::unique_ptr<PreparedStatement> StatementCache::prepare(const QString& sql, bool persistent) {
    const QByteArray utf8 = sql.toUtf8();
    qsizetype offset = 0;
    std::unique_ptr<PreparedStatement> statement;
    {
        m_tracker.startPreparing();
        sqlite3_stmt* handle = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()) + 1,
                                          persistent ? SQLITE_PREPARE_PERSISTENT : 0, &handle, &tail);
        if (rc != SQLITE_OK)
            throw SqlError::fromConnection(m_db, rc, sql);
        // Blank text or a lone comment compiles without an error but yields no handle.
        if (!handle)
            throw SqlError(SQLITE_MISUSE, QStringLiteral("the SQL text holds no statement"), sql);
        statement = std::make_unique<PreparedStatement>();
        statement->handle = handle;
        statement->sql = sql;
        // Taken before the check below, which starts another preparation on the same tracker.
        statement->schemaTargets = m_tracker.takeSchemaTargets();
        // Counted in UTF-8 bytes: for "SELECT 1; SELECT 2" the offset is 9, and the second
        // statement found from there makes the call throw.
        offset = tail - utf8.constData();
    }
    // Anything after the first statement would be silently skipped.
    if (prepareNext(utf8, offset))
        throw SqlError(SQLITE_MISUSE, QStringLiteral("the SQL text holds more than one statement"), sql);
    return statement;
}

// Called repeatedly, this walks through a script one statement at a time. When a statement does
// not compile it throws with the offset still at that statement's start.
std::unique_ptr<PreparedStatement> StatementCache::prepareNext(const QByteArray& utf8, qsizetype& offset) {
    while (offset < utf8.size()) {
        m_tracker.startPreparing();
        sqlite3_stmt* handle = nullptr;
        const char* start = utf8.constData() + offset;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, start, int(utf8.size() - offset) + 1, 0, &handle, &tail);
        if (rc != SQLITE_OK)
            throw SqlError::fromConnection(m_db, rc, QString::fromUtf8(start));
        offset = tail - utf8.constData();
        if (handle) {
            auto statement = std::make_unique<PreparedStatement>();
            statement->handle = handle;
            statement->sql = QString::fromUtf8(start, tail - start).trimmed();
            statement->schemaTargets = m_tracker.takeSchemaTargets();
            return statement;
        }
        // An empty piece such as a lone ";" moves the offset on and the loop continues; without
        // any progress it would never end.
        if (tail == start)
            break;
    }
    return nullptr;
}

} // namespace vantle::db
