#pragma once

#include <QFuture>
#include <QString>

#include <functional>

class QObject;
class QThread;

namespace vantle {

// A named serial queue: one worker thread with its own event loop runs the
// work handed to it one piece at a time, in the order it was handed over.
// Objects that need an event loop (timers, socket notifiers) can live on it
// through context(). The thread carries the label as its name.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Stops the thread once the work that is running has ended; work not yet
    // started is dropped (its future, if any, reports cancelled). Never call
    // it from the queue itself.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const { return m_label; }
    // Whether the calling thread is the queue's.
    bool isCurrent() const;
    // An object living on the queue's thread.
    QObject* context() const { return m_context; }

    // Queues `work`; it must not throw.
    void async(std::function<void()> work);
    // Runs `work` on the queue and waits for it; its exception reaches the
    // caller. Called from the queue itself, it runs at once.
    void sync(const std::function<void()>& work);
    // Queues `work`; the future finishes when it has run, carrying its
    // exception if it threw.
    QFuture<void> run(std::function<void()> work);

private:
    QString m_label;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
};

} // namespace vantle
