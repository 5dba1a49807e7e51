#pragma once

#include "TestUtil.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantle::test {

// A widget's picture once it has stopped changing: two grabs 120 ms apart
// alike. A picture still moving after `timeoutMs` fails the test, since a
// gallery picture is meant to show a state, not a frame of a change.
inline QImage settledGrab(QWidget& widget, int timeoutMs = 4000) {
    QImage last = widget.grab().toImage();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        spin(120);
        QImage next = widget.grab().toImage();
        if (next == last)
            return next;
        last = std::move(next);
    }
    ADD_FAILURE() << "the picture still changes after " << timeoutMs << " ms";
    return last;
}

} // namespace vantle::test
