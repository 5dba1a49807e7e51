/*
 * Runs delayed work on single-shot QTimers, each found again by its token.
 */
#include "EditorScheduler.h"

#include <QTimer>

namespace vantle {

EditorScheduler::Token TimerScheduler::after(int milliseconds, std::function<void()> work) {
    const Token token = ++m_next;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, token, timer, work = std::move(work)] {
        // Forgotten before the work runs, so cancelling this token from inside it finds nothing.
        // The timer is still emitting, hence deleteLater().
        m_timers.remove(token);
        timer->deleteLater();
        work();
    });
    m_timers.insert(token, timer);
    timer->start(milliseconds);
    return token;
}

void TimerScheduler::cancel(Token token) {
    if (QObject* timer = m_timers.take(token))
        delete timer;
}

} // namespace vantle
