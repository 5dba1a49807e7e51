#pragma once

#include "platform/BackgroundPool.h"

#include <QSemaphore>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace vantle {

// Items 0 to count - 1, each done once, by the calling thread and by idle
// threads of the background pool, and taken back in order: `waitFor(i)`
// returns once item i is done, doing items no helper has taken meanwhile
// (item i itself, or later ones while a helper finishes item i).
// Helpers are only taken when free at once, so a busy pool never makes the
// caller wait for a thread; one that was busy at the start is asked again
// as the work goes on (a pool thread that has just finished other work, such
// as the walk's, still counts as busy for a moment).
class InOrderWork {
public:
    InOrderWork(size_t count, int helpersWanted, std::function<void(size_t)> work)
        : m_count(count), m_helpersWanted(helpersWanted), m_work(std::move(work)),
          m_done(std::make_unique<std::atomic<bool>[]>(count)) {
        recruit();
    }

    // Waits for the helpers, which may still be at work when the caller
    // stopped early (a failed write, a stopped scan).
    ~InOrderWork() {
        m_stop = true;
        m_finished.acquire(m_helpers);
    }

    InOrderWork(const InOrderWork&) = delete;
    InOrderWork& operator=(const InOrderWork&) = delete;

    void waitFor(size_t index) {
        if (m_helpers < m_helpersWanted && index % kItemsPerRecruit == 0)
            recruit();
        // While a helper is still at the item, the caller does the next
        // ones rather than wait idle: with one helper, the two then share
        // the items instead of the helper doing them all.
        while (!m_done[index].load()) {
            const size_t next = m_next.fetch_add(1);
            if (next >= m_count) {
                m_done[index].wait(false);
                break;
            }
            run(next);
        }
    }

private:
    static constexpr size_t kItemsPerRecruit = 64;

    void recruit() {
        while (m_helpers < m_helpersWanted && m_next.load() < m_count) {
            if (!BackgroundPool::tryStartLeavingOneFree([this] {
                    for (size_t next; !m_stop && (next = m_next.fetch_add(1)) < m_count;)
                        run(next);
                    m_finished.release();
                }))
                return;
            ++m_helpers;
        }
    }

    void run(size_t index) {
        m_work(index);
        m_done[index].store(true);
        m_done[index].notify_all();
    }

    const size_t m_count;
    const int m_helpersWanted;
    const std::function<void(size_t)> m_work;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    QSemaphore m_finished;
    int m_helpers = 0;
};

} // namespace vantle
