// Linked into the tests only in the race detector's build, beside
// RaceHandOffs.cpp. Qt's locks wait and wake through futexes inside Qt,
// which the detector cannot see. Each function here takes the place of Qt's
// own for the calls our code makes, and tells the detector the order the
// lock gives:
// - QMutex: locking and unlocking without a wait are atomics in Qt's inline
//   code, which the detector sees; only a lock that had to wait goes through
//   Qt's library, and that is told here (an unlock that woke a waiter
//   happens before the waiter holds the lock);
// - QSemaphore: a release happens before an acquire that took what it gave;
// - QReadWriteLock: a writer's unlock happens before every later lock, and a
//   reader's unlock before the next writer's lock, but one reader's never
//   before another reader's (readers of one lock stay unordered, as they are).

#include "platform/RaceAnnotations.h"

#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>

#include <dlfcn.h>

#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)

namespace {

template <typename Function>
Function realOf(const char* mangledName) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, mangledName));
}

// A read-write lock is two addresses: its writers release on the lock, its
// readers on the byte after it.
const void* readersOf(const QReadWriteLock* lock) {
    return reinterpret_cast<const char*>(lock) + 1;
}

// The read-write locks this thread holds, last taken last, and whether each
// is held for writing: an unlock does not say which it ends.
thread_local std::vector<std::pair<const QReadWriteLock*, bool>> t_heldLocks;

void tookReadLock(const QReadWriteLock* lock) {
    vantle::raceAcquire(lock);
    t_heldLocks.emplace_back(lock, false);
}

void tookWriteLock(const QReadWriteLock* lock) {
    vantle::raceAcquire(lock);
    vantle::raceAcquire(readersOf(lock));
    t_heldLocks.emplace_back(lock, true);
}

} // namespace

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT {
    using Real = void (*)(QBasicMutex*);
    static const Real real = realOf<Real>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    vantle::raceAcquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT {
    using Real = bool (*)(QBasicMutex*, int);
    static const Real real = realOf<Real>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        vantle::raceAcquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept {
    using Real = void (*)(QBasicMutex*);
    static const Real real = realOf<Real>("_ZN11QBasicMutex14unlockInternalEv");
    vantle::raceRelease(this);
    real(this);
}

void QSemaphore::acquire(int n) {
    using Real = void (*)(QSemaphore*, int);
    static const Real real = realOf<Real>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    vantle::raceAcquire(this);
}

bool QSemaphore::tryAcquire(int n) {
    using Real = bool (*)(QSemaphore*, int);
    static const Real real = realOf<Real>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = real(this, n);
    if (acquired)
        vantle::raceAcquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout) {
    using Real = bool (*)(QSemaphore*, int, int);
    static const Real real = realOf<Real>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = real(this, n, timeout);
    if (acquired)
        vantle::raceAcquire(this);
    return acquired;
}

void QSemaphore::release(int n) {
    using Real = void (*)(QSemaphore*, int);
    static const Real real = realOf<Real>("_ZN10QSemaphore7releaseEi");
    vantle::raceRelease(this);
    real(this, n);
}

void QReadWriteLock::lockForRead() {
    using Real = void (*)(QReadWriteLock*);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    tookReadLock(this);
}

bool QReadWriteLock::tryLockForRead() {
    using Real = bool (*)(QReadWriteLock*);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked)
        tookReadLock(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout) {
    using Real = bool (*)(QReadWriteLock*, int);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = real(this, timeout);
    if (locked)
        tookReadLock(this);
    return locked;
}

void QReadWriteLock::lockForWrite() {
    using Real = void (*)(QReadWriteLock*);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    tookWriteLock(this);
}

bool QReadWriteLock::tryLockForWrite() {
    using Real = bool (*)(QReadWriteLock*);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked)
        tookWriteLock(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout) {
    using Real = bool (*)(QReadWriteLock*, int);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = real(this, timeout);
    if (locked)
        tookWriteLock(this);
    return locked;
}

void QReadWriteLock::unlock() {
    using Real = void (*)(QReadWriteLock*);
    static const Real real = realOf<Real>("_ZN14QReadWriteLock6unlockEv");
    bool forWriting = true; // a lock taken where it was not seen: order everything after it
    for (auto held = t_heldLocks.end(); held != t_heldLocks.begin();) {
        --held;
        if (held->first == this) {
            forWriting = held->second;
            t_heldLocks.erase(held);
            break;
        }
    }
    vantle::raceRelease(forWriting ? static_cast<const void*>(this) : readersOf(this));
    real(this);
}

#endif
