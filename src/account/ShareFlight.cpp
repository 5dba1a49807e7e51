#include "ShareFlight.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantle {

void ShareFlight::succeed(ShareResult result) {
    m_result = std::move(result);
    finish();
}

void ShareFlight::fail(std::exception_ptr error) {
    m_error = std::move(error);
    finish();
}

ShareResult ShareFlight::result() const {
    if (m_error)
        std::rethrow_exception(m_error);
    return m_result.value_or(ShareResult{});
}

void ShareFlight::finish() {
    if (m_done)
        return;
    m_done = true;
    // Waiters resume from the event loop, never inside the publication that
    // finishes; each keeps the flight alive through its own reference.
    for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace vantle
