#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vantle::db {

// Commits to a database in write-ahead-log mode only append to the log,
// without a flush (not even of the log's header when it starts over), so a
// commit never waits for a busy disk. This moves what
// they wrote into the database file, and flushes both, on a thread of its
// own with a connection of its own, a moment after the commits: a power cut
// loses at most that moment; a crash of the program loses nothing.
class WalCheckpointer {
public:
    // How long after a commit its pages go to the database file.
    static constexpr int delayMs = 1000;

    explicit WalCheckpointer(QByteArray filename);
    // A checkpoint under way finishes first.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // A transaction was committed to the log.
    void committed();

private:
    void work();
    // Whether everything logged went into the file.
    bool checkpoint();

    QByteArray m_filename;
    sqlite3* m_db = nullptr; // the thread's own
    bool m_readFile = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_due = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vantle::db
