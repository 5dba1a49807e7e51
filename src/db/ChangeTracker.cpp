#include "ChangeTracker.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>
#include <strings.h>

namespace vantle::db {

namespace {
bool isInternalTable(const char* table) { return table && strncasecmp(table, "sqlite_", 7) == 0; }
} // namespace

ChangeTracker::ChangeTracker(sqlite3* db) : m_db(db) {
    sqlite3_update_hook(m_db, &ChangeTracker::onUpdate, this);
    sqlite3_set_authorizer(m_db, &ChangeTracker::onAuthorize, this);
}

ChangeTracker::~ChangeTracker() {
    sqlite3_update_hook(m_db, nullptr, nullptr);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

void ChangeTracker::onUpdate(void* self, int, const char*, const char* table, long long) {
    static_cast<ChangeTracker*>(self)->note(table);
}

int ChangeTracker::onAuthorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* tracker = static_cast<ChangeTracker*>(self);
    // DROP TABLE and DROP VIEW ask right after their own code to delete every
    // row of what they drop; ignoring that would silently cancel the DROP.
    const std::string dropping = std::exchange(tracker->m_dropping, {});
    switch (action) {
    case SQLITE_DELETE:
        // Ignoring a DELETE only switches off the truncate optimisation; the
        // rows are still deleted, one by one, each through the update hook.
        // Deletes from the schema table are part of DROP and CREATE.
        if (isInternalTable(a) || (a && dropping == a))
            return SQLITE_OK;
        return SQLITE_IGNORE;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        if (a) {
            tracker->m_schemaTargets.emplace_back(a);
            tracker->m_dropping = a;
        }
        return SQLITE_OK;
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        if (a)
            tracker->m_dropping = a;
        return SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        if (b)
            tracker->m_schemaTargets.emplace_back(b);
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

void ChangeTracker::note(const char* table) {
    if (!table)
        return;
    if (!m_changed.empty() && m_changed.back() == table)
        return;
    for (const std::string& known : m_changed) {
        if (known == table)
            return;
    }
    m_changed.emplace_back(table);
}

std::vector<std::string> ChangeTracker::takeSchemaTargets() { return std::exchange(m_schemaTargets, {}); }

void ChangeTracker::noteSchemaChange(const std::vector<std::string>& tables) {
    for (const std::string& table : tables)
        note(table.c_str());
}

void ChangeTracker::begin() {
    m_changed.clear();
    m_savepoints.clear();
}

void ChangeTracker::pushSavepoint() { m_savepoints.push_back(m_changed.size()); }

void ChangeTracker::rollbackSavepoint() {
    if (m_savepoints.empty())
        return;
    m_changed.resize(m_savepoints.back());
    m_savepoints.pop_back();
}

void ChangeTracker::releaseSavepoint() {
    if (!m_savepoints.empty())
        m_savepoints.pop_back();
}

void ChangeTracker::discard() { begin(); }

QSet<QString> ChangeTracker::take() {
    QSet<QString> tables;
    tables.reserve(qsizetype(m_changed.size()));
    for (const std::string& table : m_changed)
        tables.insert(QString::fromStdString(table));
    begin();
    return tables;
}

} // namespace vantle::db
