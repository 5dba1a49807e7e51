/*
 * Runs note writes one at a time and collects what came of each. In threaded mode enqueue puts a
 * job in m_jobs, work takes it and calls run, and the outcome waits in m_outcomes for
 * takeOutcomes; otherwise enqueue calls run itself. m_mutex guards the jobs, outcomes, writer and
 * flags, while m_lastByPath is touched only in run and has no lock.
 */
#include "NoteSaveQueue.h"

#include "platform/Error.h"
#include "vault/StampedWrite.h"

namespace vantle {

NoteSaveQueue::NoteSaveQueue(Writer writer, bool inThread, std::function<void()> outcomesReady)
    : m_writer(std::move(writer)), m_outcomesReady(std::move(outcomesReady)), m_inThread(inThread) {}

NoteSaveQueue::~NoteSaveQueue() {
    // No thread was ever started, so nothing is queued.
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The thread empties the queue first and may still call outcomesReady, so what that callback
    // uses must outlive this join.
    m_thread.join();
}

void NoteSaveQueue::setWriter(Writer writer) {
    const std::lock_guard lock(m_mutex);
    m_writer = std::move(writer);
}

void NoteSaveQueue::enqueue(Job job) {
    if (!m_inThread) {
        // Runs before the lock is taken, because run locks m_mutex itself. outcomesReady is not
        // called on this path.
        Outcome outcome = run(job);
        const std::lock_guard lock(m_mutex);
        m_outcomes.append(std::move(outcome));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Made at the first write, by the thread that queues it (its rights
    // are the writer's).
    if (!m_thread.joinable())
        m_thread = std::thread([this] { work(); });
    m_changed.notify_all();
}

QList<NoteSaveQueue::Outcome> NoteSaveQueue::takeOutcomes() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_outcomes, {});
}

void NoteSaveQueue::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    // m_busy covers the job already taken off m_jobs but still being written. outcomesReady for
    // the last write may still be to come when this returns.
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void NoteSaveQueue::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Queued writes are finished before the thread ends: they are
        // someone's words.
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        const Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // Released during the write, so enqueue does not wait for the disk.
        lock.unlock();
        Outcome outcome = run(job);
        lock.lock();
        m_outcomes.append(std::move(outcome));
        m_busy = false;
        m_changed.notify_all();
        if (m_outcomesReady) {
            // Called without the lock, so the callback may call takeOutcomes.
            lock.unlock();
            m_outcomesReady();
            lock.lock();
        }
    }
}

NoteSaveQueue::Outcome NoteSaveQueue::run(const Job& job) {
    Outcome outcome;
    outcome.ticket = job.ticket;
    std::optional<Stamp> expected = job.expected;
    if (job.afterPrevious) {
        const auto previous = m_lastByPath.constFind(job.path);
        // A skip is recorded too, so a chain of afterPrevious jobs stays skipped until a job
        // without that flag runs.
        if (previous != m_lastByPath.constEnd() && previous->kind != Outcome::Kind::written) {
            outcome.kind = Outcome::Kind::skipped;
            m_lastByPath.insert(job.path, outcome);
            return outcome;
        }
        if (previous != m_lastByPath.constEnd())
            expected = previous->stamp;
    }
    Writer writer;
    {
        const std::lock_guard lock(m_mutex);
        // A copy, so setWriter can replace the writer during a write; the next job uses the new
        // one.
        writer = m_writer;
    }
    try {
        outcome.stamp = writer(job.path, job.content, expected);
        outcome.kind = Outcome::Kind::written;
    } catch (const StampedWrite::ChangedMeanwhile& changed) {
        outcome.kind = Outcome::Kind::changedMeanwhile;
        outcome.stamp = changed.found();
    } catch (const Error& error) {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = error.description();
    } catch (const std::exception& error) {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = QString::fromUtf8(error.what());
    }
    m_lastByPath.insert(job.path, outcome);
    return outcome;
}

} // namespace vantle
