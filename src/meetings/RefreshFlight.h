#pragma once

#include <QList>
#include <QString>

#include <coroutine>
#include <exception>
#include <optional>

namespace vantle {

// One token refresh in progress that several callers await together: the
// caller that started it finishes it once, and every caller then gets the
// same access token or the same error.
class RefreshFlight {
public:
    void succeed(QString accessToken);
    void fail(std::exception_ptr error);

    // Returns the access token or rethrows the error; only once finished.
    QString result() const;

    // co_await flight.wait() suspends until the flight is finished. Keep the
    // awaiter in a named variable (GCC 12 may destroy a co_await temporary
    // twice).
    struct Awaiter {
        RefreshFlight* flight;
        bool await_ready() const noexcept { return flight->m_done; }
        void await_suspend(std::coroutine_handle<> handle) { flight->m_waiters.append(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    void finish();

    bool m_done = false;
    std::optional<QString> m_token;
    std::exception_ptr m_error;
    QList<std::coroutine_handle<>> m_waiters;
};

} // namespace vantle
