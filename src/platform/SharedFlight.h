#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace vantle {

// One piece of work in progress that several callers await together: the
// caller that started it finishes it once, and every caller then gets the
// same result or the same error. GUI thread only.
template <typename T> class SharedFlight {
public:
    void succeed(T value) {
        m_value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error) {
        m_error = std::move(error);
        finish();
    }

    // The result, or the error rethrown; only once finished.
    T result() const {
        if (m_error)
            std::rethrow_exception(m_error);
        return m_value.value_or(T{});
    }

    // co_await flight.wait() suspends until the flight is finished. Keep the
    // awaiter in a named variable (GCC 12 may destroy a co_await temporary
    // twice).
    struct Awaiter {
        SharedFlight* flight;
        bool await_ready() const noexcept { return flight->m_done; }
        void await_suspend(std::coroutine_handle<> handle) { flight->m_waiters.append(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    void finish() {
        if (m_done)
            return;
        m_done = true;
        // Waiters resume from the event loop, never inside the caller that
        // finishes; each keeps the flight alive through its own reference.
        for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    bool m_done = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QList<std::coroutine_handle<>> m_waiters;
};

} // namespace vantle
