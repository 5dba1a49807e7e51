#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vantle::db {

// A recursive lock taken in the order it was asked for. A plain mutex lets
// the thread that just let it go take it again before a woken waiter runs:
// a writer going from one short write to the next (the first index) could
// keep a board tool or the GUI thread waiting through many of its writes.
// Here each waiter waits only for those that asked before it.
class TurnLock {
public:
    void lock() {
        const std::thread::id self = std::this_thread::get_id();
        // Only this thread ever stores its own id here.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        std::unique_lock guard(m_mutex);
        const std::uint64_t ticket = m_nextTicket++;
        m_turn.wait(guard, [&] { return m_serving == ticket; });
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void unlock() {
        if (--m_depth > 0)
            return;
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        {
            std::lock_guard guard(m_mutex);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0; // guarded by m_mutex
    std::uint64_t m_serving = 0;    // guarded by m_mutex
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // the owner's alone
};

} // namespace vantle::db
