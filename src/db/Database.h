#pragma once

#include "Connection.h"
#include "SqlError.h"
#include "TurnLock.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <chrono>

struct sqlite3;

namespace vantle::db {

class ChangeTracker;
class WalCheckpointer;
class StatementCache;
namespace detail {
struct Observer;
}

// A named migration: its identifier is recorded in the bookkeeping table in
// the same transaction as its body.
struct Migration {
    QString identifier;
    std::function<void(Connection&)> body;
};

// Keeps one observation alive; destroying it (or calling cancel) stops it,
// including announcements already queued but not yet delivered.
class Observation {
public:
    Observation() = default;
    Observation(Observation&&) noexcept = default;
    Observation& operator=(Observation&& other) noexcept;
    ~Observation() { cancel(); }
    void cancel();

private:
    friend class Database;
    explicit Observation(std::shared_ptr<detail::Observer> observer) : m_observer(std::move(observer)) {}
    std::shared_ptr<detail::Observer> m_observer;
};

// One SQLite connection guarded by one lock: every access is serial, and the
// caller waits for it, behind those that asked before it. Foreign keys are
// on; the journal is SQLite's default rollback journal.
//
// Writes run inside BEGIN IMMEDIATE … COMMIT and roll back entirely when the
// body throws. The tables a write changed are collected while it runs and, once
// it has committed, announced to the observers of those tables on the
// observer's thread (queued); a rolled-back write announces nothing.
//
// Accesses nest on the thread that holds the lock: a read inside a write sees
// the write's uncommitted rows; a write inside a write runs in a savepoint that
// rolls back on its own when its body throws, and its changes are announced
// with the outer commit. A write inside a read throws SqlError (SQLITE_MISUSE).
class Database : public QObject {
    Q_OBJECT
public:
    // The runner's bookkeeping table: one text column, `identifier`, the key.
    static constexpr const char* migrationsTable = "schema_migrations";

    // Opens (or creates) the file at `path`; throws SqlError. A file that is
    // not a database fails here, with SQLITE_NOTADB (26) or SQLITE_CORRUPT (11).
    static std::unique_ptr<Database> open(const QString& path);
    // A private in-memory database.
    static std::unique_ptr<Database> openInMemory();
    ~Database() override;

    QString path() const { return m_path; } // empty in memory

    // Runs `body` with the lock held, without a transaction. Statements that
    // would change the database throw SqlError (SQLITE_READONLY).
    template <typename F>
    auto read(F&& body) -> decltype(body(std::declval<Connection&>())) {
        Access access(*this, false);
        return access.run(std::forward<F>(body));
    }

    // Runs `body` in BEGIN IMMEDIATE … COMMIT; rolls back and rethrows when
    // it throws; announces the changed tables after the commit.
    template <typename F>
    auto write(F&& body) -> decltype(body(std::declval<Connection&>())) {
        Access access(*this, true);
        return access.run(std::forward<F>(body));
    }

    // Runs each migration whose identifier is not yet recorded, in order, each
    // in its own transaction with foreign-key enforcement off while it runs and
    // a foreign-key check of the whole database before its commit; a violation
    // fails it with SQLITE_CONSTRAINT_FOREIGNKEY. A failed migration is rolled
    // back (its work and its identifier) and throws; it runs again next time.
    // Enforcement is on again afterwards, also after a failure.
    void migrate(const std::vector<Migration>& migrations);
    // Identifiers recorded by migrate(), in the order they were applied.
    QStringList appliedMigrations();

    // Calls `onChange` with the changed tables once per committed write that
    // changed any of `tables` (an empty set observes all; names match without
    // regard to case), on the thread of `context` and only while it lives.
    // `changed` holds the observed tables among those changed. `context` must
    // not be null. Errors of the observation reach the same handler as an
    // error text (the table set is then empty).
    Observation observe(const QSet<QString>& tables, QObject* context,
                        std::function<void(const QSet<QString>& changed, const QString& error)> onChange);

    // Calls `probe` (on the accessing thread, with the lock still held) with
    // how long each outermost hold of the lock lasted; for measurements.
    // An empty function ends it.
    using HoldProbe = std::function<void(std::chrono::steady_clock::duration held)>;
    void setLockHoldProbe(HoldProbe probe);

private:
    // One access with the lock held; undoes an unfinished write when it ends.
    class Access {
    public:
        Access(Database& db, bool write);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        template <typename F>
        auto run(F&& body) -> decltype(body(std::declval<Connection&>())) {
            using R = decltype(body(std::declval<Connection&>()));
            if constexpr (std::is_void_v<R>) {
                body(m_connection);
                finish();
            } else {
                R result = body(m_connection);
                finish();
                return result;
            }
        }

    private:
        void finish();

        Database& m_db;
        std::unique_lock<TurnLock> m_lock;
        Connection m_connection;
        bool m_write;
        bool m_outermost = false;
        bool m_finished = false;
        std::chrono::steady_clock::time_point m_taken = std::chrono::steady_clock::now(); // the lock is had
    };

    Database(sqlite3* db, QString path);
    static std::unique_ptr<Database> openAt(const QByteArray& filename, const QString& path);
    void useWriteAheadLog(const QByteArray& filename);
    void control(const QString& sql);
    void rollbackQuietly();
    void runMigration(Connection& connection, const Migration& migration);
    // Hands the tables the committed transaction changed to their observers.
    void announceCommit();

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unique_ptr<ChangeTracker> m_tracker;
    std::unique_ptr<StatementCache> m_cache;
    bool m_writeAheadLog = false;
    std::unique_ptr<WalCheckpointer> m_checkpointer;

    // Standard parts rather than QRecursiveMutex, whose locking happens
    // inside Qt where the race detector cannot see it.
    TurnLock m_mutex;
    int m_readDepth = 0;  // open reads of the thread holding m_mutex
    int m_writeDepth = 0; // open writes (or a migration) of that thread
    int m_holdDepth = 0;  // open accesses of that thread
    std::chrono::steady_clock::time_point m_heldSince;
    HoldProbe m_holdProbe;

    QMutex m_observersMutex;
    std::vector<std::weak_ptr<detail::Observer>> m_observers;
};

} // namespace vantle::db
