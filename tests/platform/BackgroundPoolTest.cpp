#include "platform/BackgroundPool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace vantle {
namespace {

// Bulk work started from several threads at the same moment (two folders'
// first indexes, each taking readers) still leaves a thread free: the check
// for a spare thread and the start are one step, not two that others can
// come between.
TEST(BackgroundPoolTest, BulkWorkStartedFromManyThreadsAtOnceLeavesOneThreadFree) {
    QThreadPool* pool = BackgroundPool::instance();
    pool->waitForDone();
    const int threads = pool->maxThreadCount();
    const int starters = 2 * threads;
    for (int round = 0; round < 100; ++round) {
        QSemaphore release;
        std::atomic<int> started = 0;
        std::latch go(starters);
        std::vector<std::thread> callers;
        for (int i = 0; i < starters; ++i)
            callers.emplace_back([&] {
                go.arrive_and_wait();
                if (BackgroundPool::tryStartLeavingOneFree([&] { release.acquire(); }))
                    ++started;
            });
        for (std::thread& caller : callers)
            caller.join();
        const int took = started.load();
        release.release(took);
        pool->waitForDone();
        ASSERT_LE(took, threads - 1) << "round " << round << ": the bulk work took every thread";
    }
}

} // namespace
} // namespace vantle
