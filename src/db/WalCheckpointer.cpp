#include "WalCheckpointer.h"

#include "platform/Log.h"

#include <sqlite3.h>

namespace vantle::db {

WalCheckpointer::WalCheckpointer(sqlite3* db, QString path, int pagesFor)
    : m_db(db), m_path(std::move(path)), m_pagesFor(pagesFor) {
    m_thread = std::thread([this] { run(); });
    // Called inside each commit, with the database lock held: it only wakes
    // the thread.
    sqlite3_wal_hook(m_db, &WalCheckpointer::onCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    if (pages >= checkpointer->m_pagesFor) {
        {
            std::lock_guard lock(checkpointer->m_mutex);
            checkpointer->m_due = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    sqlite3* own = nullptr;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_due || m_ending; });
            if (m_ending)
                break;
            m_due = false;
        }
        if (!own) {
            if (sqlite3_open_v2(m_path.toUtf8().constData(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK) {
                Log::system(QStringLiteral("[Database] checkpoint connection failed: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(own))));
                sqlite3_close_v2(own);
                own = nullptr;
                continue; // the next commit over the mark tries again
            }
        }
        // Passive: copies what no reader still needs and waits for nobody;
        // what it leaves, the next one copies.
        const int rc = sqlite3_wal_checkpoint_v2(own, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            Log::system(QStringLiteral("[Database] checkpoint failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(own))));
    }
    // Closed before the main connection, which, as the last one, copies the
    // rest of the log and removes it.
    sqlite3_close_v2(own);
}

} // namespace vantle::db
