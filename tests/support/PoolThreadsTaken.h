#pragma once

#include "platform/BackgroundPool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace vantle::test {

// Keeps `count` threads of the background pool busy until released, as on
// a busy machine. Gone, it waits for its tasks to have ended: a task still
// waking from the semaphore would touch it after it went.
class PoolThreadsTaken {
public:
    explicit PoolThreadsTaken(int count) : m_count(std::max(count, 0)) {
        for (int i = 0; i < m_count; ++i) {
            BackgroundPool::instance()->start([this] {
                m_release.acquire();
                m_ended.release();
            });
        }
    }
    ~PoolThreadsTaken() {
        release();
        m_ended.acquire(m_count);
    }
    PoolThreadsTaken(const PoolThreadsTaken&) = delete;
    PoolThreadsTaken& operator=(const PoolThreadsTaken&) = delete;

    void release() { m_release.release(m_count - std::exchange(m_released, m_count)); }

private:
    const int m_count;
    int m_released = 0;
    QSemaphore m_release;
    QSemaphore m_ended;
};

} // namespace vantle::test
