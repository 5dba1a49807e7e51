#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vantle::db {

// Copies the write-ahead log of a database file into the file on a thread of
// its own, through a connection of its own that runs nothing else, so that
// the checkpoint's disk syncs never happen while the database lock is held.
// SQLite's own log locks keep it apart from the main connection's writes.
class WalCheckpointer {
public:
    // Checkpoints `path` once `pagesFor` pages wait in the log; the log is
    // that of the main connection `db`, whose own automatic checkpoints this
    // replaces.
    WalCheckpointer(sqlite3* db, QString path, int pagesFor = 1000);
    // Ends the thread after the checkpoint it is in, if any.
    ~WalCheckpointer();

    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    static int onCommit(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    sqlite3* m_db;
    const QString m_path;
    const int m_pagesFor;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace vantle::db
