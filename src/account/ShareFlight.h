#pragma once

#include "ShareResult.h"

#include <QList>

#include <coroutine>
#include <exception>
#include <optional>

namespace vantle {

// One publication of a file in progress, awaited by every caller that asked
// for it while it ran: each gets the same result or the same error.
class ShareFlight {
public:
    void succeed(ShareResult result);
    void fail(std::exception_ptr error);

    // The result, or the error rethrown; only once finished.
    ShareResult result() const;

    // co_await flight.wait() suspends until the flight is finished. Keep the
    // awaiter in a named variable (GCC 12 may destroy a co_await temporary
    // twice).
    struct Awaiter {
        ShareFlight* flight;
        bool await_ready() const noexcept { return flight->m_done; }
        void await_suspend(std::coroutine_handle<> handle) { flight->m_waiters.append(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    void finish();

    bool m_done = false;
    std::optional<ShareResult> m_result;
    std::exception_ptr m_error;
    QList<std::coroutine_handle<>> m_waiters;
};

} // namespace vantle
