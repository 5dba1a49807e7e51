#pragma once

#include <QHash>
#include <QObject>

#include <functional>

namespace vantle {

// Runs work after a delay on the GUI thread; tests put a manual one in.
class EditorScheduler {
public:
    using Token = quint64;
    virtual ~EditorScheduler() = default;
    // `work` runs once, `milliseconds` from now, unless cancelled first.
    virtual Token after(int milliseconds, std::function<void()> work) = 0;
    // Unknown or finished tokens are ignored.
    virtual void cancel(Token token) = 0;
};

// Single-shot timers of the thread it lives on.
class TimerScheduler : public QObject, public EditorScheduler {
public:
    using QObject::QObject;
    Token after(int milliseconds, std::function<void()> work) override;
    void cancel(Token token) override;

private:
    Token m_next = 0;
    QHash<Token, QObject*> m_timers;
};

} // namespace vantle
