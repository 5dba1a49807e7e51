/*
 * Shows one toast at a time and clears it by single-shot timers that are never cancelled: each
 * carries its toast's text and does nothing once another text shows.
 */
#include "ToastSlot.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace vantle {

int ToastSlot::readingTimeMs(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const qsizetype words = text.split(blanks, Qt::SkipEmptyParts).size();
    // Six words give 1000 + 2000 = 3000 ms, the floor; 57 words reach 20000, the ceiling.
    const qint64 ms = kNoticeMs + words * 60'000 / kWordsPerMinute;
    return int(std::clamp<qint64>(ms, kShortestMs, kLongestMs));
}

void ToastSlot::show(const ToastMessage& toast) {
    m_toast = toast;
    m_expired.reset();
    emit changed();
    clearLater(toast.message, readingTimeMs(toast.message));
}

void ToastSlot::clearLater(const QString& message, int ms) {
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, message] {
        if (!m_toast || m_toast->message != message)
            return;
        if (m_held) {
            m_expired = message;
            return;
        }
        m_toast.reset();
        emit changed();
    });
}

void ToastSlot::setHeld(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    if (held || !m_expired)
        return;
    // Emptied as it is read, so a new hold starts with no expiry recorded.
    const QString message = *std::exchange(m_expired, std::nullopt);
    clearLater(message, kAfterHoldMs);
}

} // namespace vantle
