#include "platform/IdleMemoryRelease.h"

#include "support/TestUtil.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vantle {
namespace {

using test::waitUntil;

constexpr qint64 kMb = 1 << 20;

// The process as the test says it is, and the releases it was given.
struct FakeProcess {
    qint64 cpuNs = 0;
    qint64 resident = 60 * kMb;
    std::shared_ptr<std::atomic<int>> released = std::make_shared<std::atomic<int>>(0);

    IdleMemoryRelease::Sources sources() {
        return {[this] { return cpuNs; }, [this] { return resident; },
                [released = released] { ++*released; }};
    }
    // A check's interval spent at `coreShare` of one core.
    void spend(double coreShare) {
        cpuNs += qint64(coreShare * IdleMemoryRelease::kCheckIntervalMs * 1e6);
    }
};

// Memory is given back once the process is quiet, only when it holds
// enough more than after the last release, and never while it is busy.
TEST(IdleMemoryReleaseTest, ReleasesOnceQuietAndOnlyWhatGrewSinceTheLast) {
    FakeProcess process;
    IdleMemoryRelease release(process.sources());

    const struct {
        const char* step;
        double coreShare;
        qint64 residentMb;
        int releasesAfter;
    } steps[] = {
        {"quiet, nothing grew", 0.0, 60, 0},
        {"a long session, busy", 0.9, 130, 0},
        {"still busy", 0.3, 128, 0},
        {"quiet at last", 0.01, 128, 1},
        {"given back", 0.0, 62, 1},
        {"quiet, little more held", 0.0, 65, 1},
        {"busy reads", 1.0, 90, 1},
        {"quiet after them", 0.02, 90, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        process.spend(step.coreShare);
        process.resident = step.residentMb * kMb;
        release.check();
        EXPECT_EQ(release.releases(), step.releasesAfter);
        ASSERT_TRUE(waitUntil([&] { return *process.released == release.releases(); }));
    }
}

// The release runs off the GUI thread; while it runs, no other starts.
TEST(IdleMemoryReleaseTest, OneReleaseAtATimeAwayFromTheGuiThread) {
    FakeProcess process;
    std::atomic<bool> hold{true};
    std::atomic<bool> onGuiThread{false};
    const Qt::HANDLE gui = QThread::currentThreadId();
    IdleMemoryRelease::Sources sources = process.sources();
    sources.release = [&, released = process.released] {
        onGuiThread = QThread::currentThreadId() == gui;
        while (hold)
            QThread::msleep(1);
        ++*released;
    };
    IdleMemoryRelease release(sources);
    process.resident = 120 * kMb;
    release.check();
    ASSERT_EQ(release.releases(), 1);
    process.resident = 140 * kMb;
    release.check();
    EXPECT_EQ(release.releases(), 1);
    hold = false;
    ASSERT_TRUE(waitUntil([&] { return *process.released == 1; }));
    EXPECT_FALSE(onGuiThread);
    // Measured after the release: 140 MB stayed, so nothing more is worth it.
    release.check();
    release.check();
    EXPECT_EQ(release.releases(), 1);
}

// The process's own figures are read.
TEST(IdleMemoryReleaseTest, ReadsTheProcessItself) {
    const qint64 before = IdleMemoryRelease::processCpuNs();
    std::vector<char> touched(32 * kMb, 1);
    volatile qint64 sum = 0;
    for (size_t i = 0; i < touched.size(); i += 4096)
        sum = sum + touched[i];
    EXPECT_GT(IdleMemoryRelease::processCpuNs(), before);
    EXPECT_GT(IdleMemoryRelease::processResidentBytes(), 32 * kMb);
}

} // namespace
} // namespace vantle
