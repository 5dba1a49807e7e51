#include "RefreshFlight.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantle {

void RefreshFlight::succeed(QString accessToken) {
    m_token = std::move(accessToken);
    finish();
}

void RefreshFlight::fail(std::exception_ptr error) {
    m_error = std::move(error);
    finish();
}

QString RefreshFlight::result() const {
    if (m_error)
        std::rethrow_exception(m_error);
    return m_token.value_or(QString());
}

void RefreshFlight::finish() {
    if (m_done)
        return;
    m_done = true;
    // Each waiter resumes from the event loop, never inside the finishing
    // caller; a waiter keeps the flight alive through its own reference.
    for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace vantle
