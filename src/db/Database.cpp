#include "Database.h"

#include "ChangeTracker.h"
#include "ObservationRelay.h"
#include "StatementCache.h"
#include "WalCheckpointer.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace vantle::db {

namespace detail {
struct Observer {
    QSet<QString> tables; // lower case; empty observes every table
    std::function<void(const QSet<QString>&, const QString&)> onChange;
    std::unique_ptr<ObservationRelay> relay;
    std::atomic<bool> cancelled{false};
};
} // namespace detail

namespace {
const QString kBegin = QStringLiteral("BEGIN IMMEDIATE");
const QString kCommit = QStringLiteral("COMMIT");
const QString kRollback = QStringLiteral("ROLLBACK");
const QString kSavepoint = QStringLiteral("SAVEPOINT nested_write");
const QString kReleaseSavepoint = QStringLiteral("RELEASE nested_write");
const QString kRollbackToSavepoint = QStringLiteral("ROLLBACK TO nested_write");

QSet<QString> lowered(const QSet<QString>& names) {
    QSet<QString> result;
    result.reserve(names.size());
    for (const QString& name : names)
        result.insert(name.toLower());
    return result;
}
} // namespace

// Observation

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        m_observer = std::move(other.m_observer);
    }
    return *this;
}

void Observation::cancel() {
    if (m_observer) {
        m_observer->cancelled = true;
        m_observer.reset();
    }
}

// Opening

Database::Database(sqlite3* db, QString path)
    : m_db(db), m_path(std::move(path)), m_tracker(std::make_unique<ChangeTracker>(db)),
      m_cache(std::make_unique<StatementCache>(db, *m_tracker)) {}

Database::~Database() {
    m_checkpointer.reset(); // its connection closes with it
    m_cache.reset();
    m_tracker.reset();
    if (m_writeAheadLog) {
        // The file as it always was for any reader: the log folded in and
        // removed. Another connection still open keeps it as it is.
        char* error = nullptr;
        sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        if (sqlite3_exec(m_db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &error) != SQLITE_OK)
            Log::system(QStringLiteral("[Database] could not fold the log in at close: %1")
                            .arg(QString::fromUtf8(error ? error : "")));
        sqlite3_free(error);
    }
    sqlite3_close_v2(m_db);
}

std::unique_ptr<Database> Database::open(const QString& path) {
    // An absolute path never reads as a "file:" URI.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return openAt(absolute.toUtf8(), absolute);
}

std::unique_ptr<Database> Database::openInMemory() { return openAt(QByteArrayLiteral(":memory:"), QString()); }

std::unique_ptr<Database> Database::openAt(const QByteArray& filename, const QString& path) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(filename.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        SqlError error = SqlError::fromConnection(handle, rc);
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_extended_result_codes(handle, 1);
    std::unique_ptr<Database> database(new Database(handle, path));
    database->control(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Statement journals in memory: a statement that changes many rows (the
    // index's many-row inserts) otherwise writes the pages it may have to
    // undo to a temporary file, page by page.
    database->control(QStringLiteral("PRAGMA temp_store = MEMORY"));
    if (!path.isEmpty())
        database->useWriteAheadLog(filename);
    // SQLite reads the file only when a statement needs it; reading the schema
    // now makes a file that is not a database fail here rather than later.
    database->read([](Connection& c) { c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")); });
    return database;
}

void Database::useWriteAheadLog(const QByteArray& filename) {
    // A commit appends to the log and flushes nothing; the log goes into
    // the file off every caller's thread. Where the folder takes no log
    // (its shared-memory file), the journal stays as it was, flushed at
    // each commit.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        m_writeAheadLog = mode && qstricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(statement);
    if (!m_writeAheadLog)
        return;
    // Not even the log's header when it starts over: the flushes are all
    // the checkpointer's, whose connection flushes the log before it
    // moves it into the file.
    sqlite3_exec(m_db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(m_db, 0);
    m_checkpointer = std::make_unique<WalCheckpointer>(filename);
}

void Database::control(const QString& sql) {
    StatementCache::Lease statement = m_cache->acquire(sql);
    const int rc = sqlite3_step(statement->handle);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw SqlError::fromConnection(m_db, rc, sql);
}

void Database::rollbackQuietly() {
    if (!sqlite3_get_autocommit(m_db)) {
        try {
            control(kRollback);
        } catch (const SqlError& error) {
            Log::system(QStringLiteral("[Database] rollback failed: %1").arg(error.description()));
        }
    }
    m_tracker->discard();
}

// Access

Database::Access::Access(Database& db, bool write)
    : m_db(db), m_lock(db.m_mutex), m_connection(*db.m_cache, *db.m_tracker, write), m_write(write) {
    if (!write) {
        m_outermost = db.m_readDepth == 0 && db.m_writeDepth == 0;
        ++db.m_readDepth;
        if (db.m_holdDepth++ == 0)
            db.m_heldSince = m_taken;
        return;
    }
    if (db.m_readDepth > 0)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("a write cannot run inside a read"));
    m_outermost = db.m_writeDepth == 0;
    if (m_outermost) {
        db.control(kBegin);
        db.m_tracker->begin();
    } else {
        db.control(kSavepoint);
        db.m_tracker->pushSavepoint();
    }
    ++db.m_writeDepth;
    if (db.m_holdDepth++ == 0)
        db.m_heldSince = m_taken;
}

void Database::Access::finish() {
    if (!m_write) {
        if (m_outermost && !sqlite3_get_autocommit(m_db.m_db))
            throw SqlError(SQLITE_MISUSE, QStringLiteral("a read left a transaction open"));
        m_finished = true;
        return;
    }
    if (!m_outermost) {
        m_db.control(kReleaseSavepoint);
        m_db.m_tracker->releaseSavepoint();
        m_finished = true;
        return;
    }
    // SQLite rolls a transaction back by itself after some errors (a full
    // disk, for one); a body that caught such an error must not look committed.
    if (sqlite3_get_autocommit(m_db.m_db))
        throw SqlError(SQLITE_ABORT, QStringLiteral("the transaction was rolled back before it could commit"));
    m_db.control(kCommit);
    m_finished = true;
    if (m_db.m_checkpointer)
        m_db.m_checkpointer->committed();
    m_db.announceCommit();
}

Database::Access::~Access() {
    // The lock is let go after this body, when m_lock ends.
    if (--m_db.m_holdDepth == 0 && m_db.m_holdProbe)
        m_db.m_holdProbe(std::chrono::steady_clock::now() - m_db.m_heldSince);
    if (!m_write) {
        --m_db.m_readDepth;
        if (m_outermost && !m_finished)
            m_db.rollbackQuietly();
        return;
    }
    --m_db.m_writeDepth;
    if (m_finished)
        return;
    if (m_outermost) {
        m_db.rollbackQuietly();
        return;
    }
    try {
        m_db.control(kRollbackToSavepoint);
        m_db.control(kReleaseSavepoint);
    } catch (const SqlError& error) {
        // The whole transaction is gone already; the outer write reports it.
        Log::system(QStringLiteral("[Database] savepoint rollback failed: %1").arg(error.description()));
    }
    m_db.m_tracker->rollbackSavepoint();
}

// Migrations

void Database::migrate(const std::vector<Migration>& migrations) {
    std::lock_guard lock(m_mutex);
    // PRAGMA foreign_keys is a no-op inside a transaction.
    if (m_readDepth > 0 || m_writeDepth > 0)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("migrations cannot run inside a read or write"));
    QSet<QString> identifiers;
    for (const Migration& migration : migrations) {
        if (identifiers.contains(migration.identifier))
            throw SqlError(SQLITE_MISUSE, QStringLiteral("migration %1 is registered twice").arg(migration.identifier));
        identifiers.insert(migration.identifier);
    }

    Connection connection(*m_cache, *m_tracker, true);
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (identifier TEXT NOT NULL PRIMARY KEY)")
                           .arg(QLatin1StringView(migrationsTable)));
    QSet<QString> applied;
    connection.forEach(QStringLiteral("SELECT identifier FROM %1").arg(QLatin1StringView(migrationsTable)), {},
                       [&](const Row& row) { applied.insert(row.text("identifier")); });
    for (const Migration& migration : migrations) {
        if (!applied.contains(migration.identifier))
            runMigration(connection, migration);
    }
}

void Database::runMigration(Connection& connection, const Migration& migration) {
    control(QStringLiteral("PRAGMA foreign_keys = OFF"));
    ++m_writeDepth;
    bool committed = false;
    auto restore = qScopeGuard([&] {
        --m_writeDepth;
        if (!committed)
            rollbackQuietly();
        try {
            control(QStringLiteral("PRAGMA foreign_keys = ON"));
        } catch (const SqlError& error) {
            Log::system(QStringLiteral("[Database] foreign keys stay off: %1").arg(error.description()));
        }
    });
    control(kBegin);
    m_tracker->begin();

    if (migration.body)
        migration.body(connection);
    connection.execute(QStringLiteral("INSERT INTO %1 (identifier) VALUES (?1)").arg(QLatin1StringView(migrationsTable)),
                       {migration.identifier});
    if (std::optional<Row> violation = connection.queryOne(QStringLiteral("PRAGMA foreign_key_check"))) {
        throw SqlError(SQLITE_CONSTRAINT_FOREIGNKEY,
                       QStringLiteral("FOREIGN KEY constraint failed: row %1 of %2 refers to a missing row of %3")
                           .arg(violation->text("rowid"), violation->text("table"), violation->text("parent")));
    }
    if (sqlite3_get_autocommit(m_db))
        throw SqlError(SQLITE_ABORT, QStringLiteral("the transaction was rolled back before it could commit"));
    control(kCommit);
    committed = true;
    announceCommit();
}

QStringList Database::appliedMigrations() {
    return read([](Connection& c) {
        QStringList identifiers;
        if (!c.tableExists(QLatin1StringView(migrationsTable)))
            return identifiers;
        c.forEach(QStringLiteral("SELECT identifier FROM %1 ORDER BY rowid").arg(QLatin1StringView(migrationsTable)),
                  {}, [&](const Row& row) { identifiers.append(row.text("identifier")); });
        return identifiers;
    });
}

// Observation of committed changes

Observation Database::observe(const QSet<QString>& tables, QObject* context,
                              std::function<void(const QSet<QString>& changed, const QString& error)> onChange) {
    Q_ASSERT(context);
    auto observer = std::make_shared<detail::Observer>();
    observer->tables = lowered(tables);
    observer->onChange = std::move(onChange);
    observer->relay = std::make_unique<ObservationRelay>();
    // Announcements are posted to the relay and emitted on the context's thread.
    observer->relay->moveToThread(context->thread());
    std::weak_ptr<detail::Observer> weak = observer;
    QObject::connect(
        observer->relay.get(), &ObservationRelay::changed, context,
        [weak](const QSet<QString>& changed) {
            const std::shared_ptr<detail::Observer> target = weak.lock();
            if (!target || target->cancelled || !target->onChange)
                return;
            try {
                target->onChange(changed, QString());
            } catch (const std::exception& error) {
                Log::system(QStringLiteral("[Database] a change observer failed: %1").arg(QString::fromUtf8(error.what())));
            } catch (...) {
                Log::system(QStringLiteral("[Database] a change observer failed"));
            }
        });
    QMutexLocker lock(&m_observersMutex);
    m_observers.push_back(observer);
    return Observation(std::move(observer));
}

void Database::announceCommit() {
    QMutexLocker lock(&m_observersMutex);
    // Without observers the names are not even turned into a set.
    if (m_observers.empty()) {
        m_tracker->discard();
        return;
    }
    const QSet<QString> tables = m_tracker->take();
    if (tables.isEmpty())
        return;
    std::erase_if(m_observers, [](const std::weak_ptr<detail::Observer>& o) { return o.expired(); });
    for (const std::weak_ptr<detail::Observer>& weak : m_observers) {
        const std::shared_ptr<detail::Observer> observer = weak.lock();
        if (!observer || observer->cancelled)
            continue;
        QSet<QString> matched;
        if (observer->tables.isEmpty()) {
            matched = tables;
        } else {
            for (const QString& table : tables) {
                if (observer->tables.contains(table.toLower()))
                    matched.insert(table);
            }
        }
        if (!matched.isEmpty()) {
            // A queued call, not a queued signal: its copy of the set is made
            // here, before the post, where the race detector's build sees the
            // hand-off (a queued signal copies its arguments inside Qt).
            ObservationRelay* relay = observer->relay.get();
            QMetaObject::invokeMethod(
                relay, [relay, matched] { emit relay->changed(matched); }, Qt::QueuedConnection);
        }
    }
}

void Database::setLockHoldProbe(HoldProbe probe) {
    std::lock_guard lock(m_mutex);
    m_holdProbe = std::move(probe);
}

} // namespace vantle::db
