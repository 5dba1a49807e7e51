#include "WalCheckpointer.h"

#include "platform/Log.h"

#include <QString>

#include <sqlite3.h>

#include <chrono>

namespace vantle::db {

WalCheckpointer::WalCheckpointer(QByteArray filename) : m_filename(std::move(filename)) {
    m_thread = std::thread([this] { work(); });
}

WalCheckpointer::~WalCheckpointer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WalCheckpointer::committed() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_due)
            return;
        m_due = true;
    }
    m_changed.notify_all();
}

void WalCheckpointer::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_due; });
        if (m_stopping)
            break;
        // Commits coming one after another go in one checkpoint.
        m_changed.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_stopping; });
        if (m_stopping)
            break;
        m_due = false;
        lock.unlock();
        const bool complete = checkpoint();
        lock.lock();
        // What a read of ours still used is moved at the next turn.
        m_due = m_due || !complete;
    }
    lock.unlock();
    // The owner turns the log back into the database file at its close.
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool WalCheckpointer::checkpoint() {
    if (!m_db && sqlite3_open_v2(m_filename.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr) != SQLITE_OK) {
        Log::system(QStringLiteral("[Database] checkpoint connection failed: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return true; // tried again at the next commit, not every second
    }
    // A connection knows the file is logged once it has read it. Its
    // checkpoints flush the log before they move it, and the file after.
    if (!m_readFile) {
        sqlite3_exec(m_db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        m_readFile = true;
    }
    // Passive: never waits for the program's own reads and writes, which
    // go on meanwhile; what it could not move goes at the next one.
    int logged = 0;
    int moved = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &moved);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        Log::system(QStringLiteral("[Database] checkpoint failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
        return true; // tried again at the next commit
    }
    return rc == SQLITE_OK && moved >= logged;
}

} // namespace vantle::db
