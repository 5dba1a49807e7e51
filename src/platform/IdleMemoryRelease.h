#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace vantle {

// Gives back to the system, once the program has gone quiet, the memory the
// C library's allocator keeps from freed blocks. After a long session of
// agents' calls, edits and large reads most of what was allocated is free
// again, yet the allocator's arenas hold on to the pages until trimmed.
// The trim runs on a background thread: it walks every arena.
class IdleMemoryRelease : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 5000;
    // Quiet: less than this share of one core used between two checks.
    static constexpr double kQuietCoreShare = 0.05;
    // Growth since the last release that makes another worth its walk.
    static constexpr qint64 kWorthReleasingBytes = 4 << 20;

    struct Sources {
        // CPU time the process has used, all threads, in nanoseconds.
        std::function<qint64()> cpuNs;
        std::function<qint64()> residentBytes;
        // Runs on a background thread.
        std::function<void()> release;
    };

    // On the process itself; checks every kCheckIntervalMs.
    explicit IdleMemoryRelease(QObject* parent = nullptr);
    // On the given sources; checks only when check() is called.
    IdleMemoryRelease(Sources sources, QObject* parent = nullptr);
    ~IdleMemoryRelease() override;

    // One look: starts a release when the process was quiet since the last
    // look and holds enough more than after the last release.
    void check();
    // Releases started so far.
    int releases() const { return m_releases; }

    static qint64 processCpuNs();
    static qint64 processResidentBytes();
    static void trimAllocator();
    // Blocks of a megabyte or more are mapped apart and unmapped when
    // freed, and the free end of a thread's heap past a megabyte is given
    // back at once. By default both bounds rise with the largest block freed
    // (up to 32 and 64 MB): after one large read every thread's heap kept
    // its free end, which no trim reaches.
    static constexpr int kAllocatorBoundBytes = 1 << 20;
    static void fixAllocatorBounds();

private:
    Sources m_sources;
    QTimer m_timer;
    qint64 m_cpuAtCheck = 0;
    qint64 m_afterRelease = 0;
    bool m_measureAfterRelease = false;
    int m_releases = 0;
    std::shared_ptr<std::atomic<bool>> m_releasing = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vantle
