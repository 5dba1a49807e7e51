#pragma once

#include "model/ToastMessage.h"

#include <QObject>

#include <optional>

namespace vantle {

// The one toast the board shows: it stays long enough to be read (longer
// for more words), and while the pointer rests on it (`setHeld`) it stays
// until the pointer leaves. A clearing compares the text: a later toast with
// the same text goes with the first one's time.
class ToastSlot : public QObject {
    Q_OBJECT
public:
    // A short toast's time, the least any toast gets.
    static constexpr int kShortestMs = 3000;
    // Time to notice the toast, then to read its words at a slow pace.
    static constexpr int kNoticeMs = 1000;
    static constexpr int kWordsPerMinute = 180;
    static constexpr int kLongestMs = 20000;
    // How long a toast whose time ran out while held stays once let go.
    static constexpr int kAfterHoldMs = 1500;

    using QObject::QObject;

    // How long a toast of `text` stays.
    static int readingTimeMs(const QString& text);

    const std::optional<ToastMessage>& toast() const { return m_toast; }
    // Shows `toast` at once, in place of any other.
    void show(const ToastMessage& toast);
    bool isHeld() const { return m_held; }
    void setHeld(bool held);

signals:
    void changed();

private:
    // The time of a toast of `message` is up, after `ms`.
    void clearLater(const QString& message, int ms);

    std::optional<ToastMessage> m_toast;
    bool m_held = false;
    // The text whose time ran out while held.
    std::optional<QString> m_expired;
};

} // namespace vantle
