#pragma once

#include "TestUtil.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantle::test {

// The smallest rectangle holding every pixel where two pictures of one size
// differ; empty when they are alike.
inline QRect differingArea(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int left = x.width(), top = x.height(), right = -1, bottom = -1;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if ((p[column] & 0xffffff) == (q[column] & 0xffffff))
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Whether two pictures show one still state: alike, or apart only where a
// text caret blinks (a bar at most 3 px wide and one line high). A caret
// blinks for as long as a field has the keys, so a picture of a field being
// typed in never settles on two grabs alike when a slow grab straddles a
// blink.
inline bool stillAlike(const QImage& a, const QImage& b) {
    const QRect apart = differingArea(a, b);
    return apart.isEmpty() || (apart.width() <= 3 && apart.height() <= 40);
}

// Whether the pictures `grab` takes come to rest: two taken 150 ms apart
// still alike within `timeoutMs`.
template <typename Grab>
inline bool settles(Grab grab, int timeoutMs = 8000) {
    QElapsedTimer elapsed;
    elapsed.start();
    QImage last = grab();
    while (elapsed.elapsed() < timeoutMs) {
        spin(150);
        QImage next = grab();
        if (stillAlike(next, last))
            return true;
        last = std::move(next);
    }
    return false;
}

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
        if (stillAlike(next, last))
            return next;
        last = std::move(next);
    }
    ADD_FAILURE() << "the picture still changes after " << timeoutMs << " ms";
    return last;
}

} // namespace vantle::test
