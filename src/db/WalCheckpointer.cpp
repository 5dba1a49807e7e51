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

int WalCheckpointer::checkpoints() const {
    const std::lock_guard lock(m_mutex);
    return m_checkpoints;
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
        checkpoint();
        lock.lock();
        ++m_checkpoints;
    }
    lock.unlock();
    // The owner turns the log back into the database file at its close.
    if (m_db)
        sqlite3_close_v2(m_db);
}

void WalCheckpointer::checkpoint() {
    if (!m_db && sqlite3_open_v2(m_filename.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr) != SQLITE_OK) {
        Log::system(QStringLiteral("[Database] checkpoint connection failed: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return;
    }
    // Passive: never waits for the program's own reads and writes, which
    // go on meanwhile; what it could not move goes at the next one.
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::system(QStringLiteral("[Database] checkpoint failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace vantle::db
