#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace vantle::test {

// While it lives, the animations of this thread take their time from the
// test alone: nothing moves until advanceBy() says so, however loaded the
// machine is.
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }

    // Lets animations that were just started begin (that takes a few queued
    // calls), then moves their time on by `ms` milliseconds.
    void advanceBy(int ms) {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        m_elapsed += ms;
        advanceAnimation();
    }

    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace vantle::test
