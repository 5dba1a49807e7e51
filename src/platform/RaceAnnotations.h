#pragma once

// Hand-offs between threads that go through Qt's own locks (posted events,
// QThread::wait, QFuture's state) are invisible to the race detector: the Qt
// the program links is not built with it, and its mutexes and wait conditions
// use futexes directly. Where our code hands work or a result to another
// thread, the sender calls raceRelease and the receiver raceAcquire on the same
// address, which is what the hidden lock already guarantees. Both are empty
// outside the race detector's build.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vantle {

inline void raceRelease([[maybe_unused]] const void* address) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(address));
#endif
}

inline void raceAcquire([[maybe_unused]] const void* address) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(address));
#endif
}

} // namespace vantle
