#pragma once

#include <QSet>
#include <QString>

#include <string>
#include <vector>

struct sqlite3;

namespace vantle::db {

// Collects the tables a transaction changes, from SQLite's hooks on one
// connection. The update hook names the table of every row written to a rowid
// table. It misses rows removed by the truncate optimisation (a DELETE without
// WHERE), so the authorizer turns that optimisation off and such deletes reach
// the hook row by row. DROP TABLE and ALTER TABLE change a table without row
// events: the authorizer notes their targets while a statement is prepared, and
// the statement reports them through noteSchemaChange() once it has run.
// The hooks only record names; they never run SQL.
class ChangeTracker {
public:
    explicit ChangeTracker(sqlite3* db);
    ~ChangeTracker();
    ChangeTracker(const ChangeTracker&) = delete;
    ChangeTracker& operator=(const ChangeTracker&) = delete;

    // Call right before preparing a statement; takeSchemaTargets() then gives
    // the tables it drops or alters.
    void startPreparing() { m_schemaTargets.clear(); }
    std::vector<std::string> takeSchemaTargets();
    void noteSchemaChange(const std::vector<std::string>& tables);

    // A new transaction starts with nothing collected.
    void begin();
    void pushSavepoint();
    // Forgets the tables first changed since the matching pushSavepoint().
    void rollbackSavepoint();
    void releaseSavepoint();
    // The transaction rolled back.
    void discard();
    // The transaction committed: the changed tables, and nothing collected.
    QSet<QString> take();

private:
    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static int onAuthorize(void* self, int action, const char* a, const char* b, const char* database,
                           const char* trigger);
    void note(const char* table);

    sqlite3* m_db;
    std::vector<std::string> m_changed; // in order of first change, no repeats
    std::vector<size_t> m_savepoints;   // size of m_changed at each open savepoint
    std::vector<std::string> m_schemaTargets;
    std::string m_dropping; // what the last authorizer call was about to drop
};

} // namespace vantle::db
