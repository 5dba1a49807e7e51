#pragma once

#include "Connection.h"
#include "SqlError.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace vantle::db {

// A named migration: its identifier is recorded in the bookkeeping table in
// the same transaction as its body.
struct Migration {
    QString identifier;
    std::function<void(Connection&)> body;
};

class Database;

// Keeps one observation alive; destroying it (or calling cancel) stops it.
class Observation {
public:
    Observation() = default;
    Observation(std::weak_ptr<void> token) : m_token(std::move(token)) {}
    Observation(Observation&&) noexcept = default;
    Observation& operator=(Observation&&) noexcept = default;
    ~Observation() { cancel(); }
    void cancel();

private:
    friend class Database;
    std::shared_ptr<void> m_keep;
    std::weak_ptr<void> m_token;
};

// One SQLite connection guarded by one lock: every access is serial, and the
// caller waits for it. Foreign keys are on; the journal is SQLite's default
// rollback journal.
//
// Writes run inside BEGIN IMMEDIATE … COMMIT and roll back entirely when the
// body throws. The tables a write changed are collected while it runs and, once
// it has committed, announced to the observers of those tables on the
// observer's thread (queued); a rolled-back write announces nothing.
class Database : public QObject {
    Q_OBJECT
public:
    // Opens (or creates) the file at `path`; throws SqlError.
    static std::unique_ptr<Database> open(const QString& path);
    // A private in-memory database.
    static std::unique_ptr<Database> openInMemory();
    ~Database() override;

    QString path() const { return m_path; } // empty in memory

    // Runs `body` with the lock held, without a transaction.
    template <typename F>
    auto read(F&& body) -> decltype(body(std::declval<Connection&>())) {
        QMutexLocker lock(&m_mutex);
        Connection conn(m_db);
        return body(conn);
    }

    // Runs `body` in BEGIN IMMEDIATE … COMMIT; rolls back and rethrows when
    // it throws; announces the changed tables after the commit.
    template <typename F>
    auto write(F&& body) -> decltype(body(std::declval<Connection&>())) {
        using R = decltype(body(std::declval<Connection&>()));
        QMutexLocker lock(&m_mutex);
        begin();
        try {
            Connection conn(m_db);
            if constexpr (std::is_void_v<R>) {
                body(conn);
                commit(lock);
            } else {
                R result = body(conn);
                commit(lock);
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Runs each migration whose identifier is not yet recorded, in order, each
    // in its own transaction with a foreign-key check before its commit. A
    // failed migration is rolled back and throws; it runs again next time.
    void migrate(const std::vector<Migration>& migrations);
    // Identifiers recorded by migrate(), in the order they were applied.
    QStringList appliedMigrations();

    // Calls `onChange` with the changed tables once per committed write that
    // changed any of `tables` (an empty set observes all), on the thread of
    // `context` and only while it lives. Errors of the observation reach the
    // same handler as an error text (the table set is then empty).
    Observation observe(const QSet<QString>& tables, QObject* context,
                        std::function<void(const QSet<QString>& changed, const QString& error)> onChange);

private:
    explicit Database(sqlite3* db, QString path);
    void begin();
    void commit(QMutexLocker<QMutex>& lock);
    void rollback();
    void announce(const QSet<QString>& tables);
    void installHooks();

    sqlite3* m_db = nullptr;
    QString m_path;
    QMutex m_mutex;
    QSet<QString> m_changedTables; // collected during the current write

    struct Observer;
    QMutex m_observersMutex;
    std::vector<std::shared_ptr<Observer>> m_observers;

    friend class Observation;
    friend int authorizerCallback(void*, int, const char*, const char*, const char*, const char*);
    friend void updateHookCallback(void*, int, const char*, const char*, long long);
};

} // namespace vantle::db
