/*
 * Hands unused heap memory back to the system while the process is quiet. A timer runs check(),
 * which compares CPU time since the last check and resident memory since the last release, then
 * trims the allocator on a background thread. The measurements and the release come in through
 * Sources, so check() works the same with substitutes.
 */
#include "IdleMemoryRelease.h"

#include "BackgroundPool.h"

#include <QThreadPool>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantle {

// Only this constructor sets the allocator's bounds and starts the timer; the one taking Sources
// just records the starting figures.
IdleMemoryRelease::IdleMemoryRelease(QObject* parent)
    : IdleMemoryRelease(Sources{&processCpuNs, &processResidentBytes, &trimAllocator}, parent) {
    fixAllocatorBounds();
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleMemoryRelease::check);
    m_timer.start();
}

IdleMemoryRelease::IdleMemoryRelease(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {
    m_cpuAtCheck = m_sources.cpuNs();
    m_afterRelease = m_sources.residentBytes();
}

IdleMemoryRelease::~IdleMemoryRelease() = default;

void IdleMemoryRelease::check() {
    const qint64 cpu = m_sources.cpuNs();
    const qint64 used = cpu - m_cpuAtCheck;
    m_cpuAtCheck = cpu;
    // One release at a time. The CPU mark above has already moved, so the next check still
    // measures a single interval.
    if (m_releasing->load())
        return;
    const qint64 resident = m_sources.residentBytes();
    // The first check after a finished release sets the new baseline. Memory the allocator could
    // not give back is then not counted as growth again.
    if (m_measureAfterRelease) {
        m_measureAfterRelease = false;
        m_afterRelease = resident;
    }
    // Busy now, it would be given back only to be taken again.
    const double quietNs = kQuietCoreShare * double(kCheckIntervalMs) * 1e6;
    if (double(used) >= quietNs || resident - m_afterRelease < kWorthReleasingBytes)
        return;
    ++m_releases;
    m_measureAfterRelease = true;
    m_releasing->store(true);
    // The task captures copies and not this object, so it does not depend on the object outliving
    // it.
    BackgroundPool::instance()->start([releasing = m_releasing, release = m_sources.release] {
        release();
        releasing->store(false);
    });
}

// Counts all threads of the process, so several busy ones can add up to more than the time
// elapsed.
qint64 IdleMemoryRelease::processCpuNs() {
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 IdleMemoryRelease::processResidentBytes() {
    // "<size> <resident> …" in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char line[128] = {};
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    // Parsed only to move past the size; the second number is the resident count. "5000 1200" with
    // 4096-byte pages gives 4,915,200 bytes.
    std::strtoll(line, &end, 10);
    return std::strtoll(end, nullptr, 10) * ::sysconf(_SC_PAGESIZE);
}

// Setting these bounds also stops glibc from raising them by itself as large blocks are freed,
// which would keep more freed memory in the heap.
void IdleMemoryRelease::fixAllocatorBounds() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, kAllocatorBoundBytes);
    ::mallopt(M_TRIM_THRESHOLD, kAllocatorBoundBytes);
#endif
}

void IdleMemoryRelease::trimAllocator() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace vantle
