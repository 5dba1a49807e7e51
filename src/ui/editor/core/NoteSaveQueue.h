#pragma once

#include "vault/FileStamp.h"

#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vantle {

// The editor's writes of notes, one after another in the order given, on a
// thread of their own, so that the GUI thread never waits for the disk's
// flush. Each write is checked against the version of the note it may
// replace; what came of each is collected for the GUI thread to take in
// order. Without a thread (tests that step time themselves) a write runs
// when it is queued.
class NoteSaveQueue {
public:
    using Stamp = FileStamp;
    // Throws StampedWrite::ChangedMeanwhile when the note is not the version
    // expected, any Error when the write fails.
    using Writer = std::function<Stamp(const QString& path, const QString& content, const std::optional<Stamp>& expected)>;

    struct Job {
        quint64 ticket = 0;
        QString path;
        QString content; // as the file is to hold it
        // The version the write may replace; none: whatever stands there.
        std::optional<Stamp> expected;
        // Replaces what the queue's previous write of the same path left
        // (written after it was queued, so its stamp is not known then);
        // skipped when that one wrote nothing.
        bool afterPrevious = false;
    };
    struct Outcome {
        enum class Kind : quint8 { written, changedMeanwhile, failed, skipped };
        quint64 ticket = 0;
        Kind kind = Kind::skipped;
        Stamp stamp;   // written: of what it wrote; changedMeanwhile: what stood there
        QString error; // failed: why
    };

    // `outcomesReady` is called on the writing thread after each write, to
    // have the outcomes taken on the GUI thread.
    NoteSaveQueue(Writer writer, bool inThread, std::function<void()> outcomesReady = {});
    // Finishes every write queued.
    ~NoteSaveQueue();
    NoteSaveQueue(const NoteSaveQueue&) = delete;
    NoteSaveQueue& operator=(const NoteSaveQueue&) = delete;

    bool runsInThread() const { return m_inThread; }
    void setWriter(Writer writer);
    void enqueue(Job job);
    // The outcomes since the last take, in the order the writes were queued.
    QList<Outcome> takeOutcomes();
    // Waits for every queued write to finish: only where the program must
    // know before it goes on (its end, or a step that reads what was written).
    void waitUntilIdle();

private:
    Outcome run(const Job& job);
    void work();

    Writer m_writer;
    std::function<void()> m_outcomesReady;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    QList<Outcome> m_outcomes;
    bool m_inThread;
    bool m_busy = false;
    bool m_stopping = false;
    // The last write's outcome of each path, for the writes queued after
    // it; the writing thread's own.
    QHash<QString, Outcome> m_lastByPath;
    std::thread m_thread;
};

} // namespace vantle
