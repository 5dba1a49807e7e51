/*
 * A repeating timer turns the last pointer position into scroll steps. setPointer stores the
 * position and starts the timer; each tick runs scrollOnce, which walks from the widget under the
 * pointer up through its parents and moves the bars of the scroll areas it meets by what step
 * works out. The first tick that moves nothing stops the timer, so scrolling then resumes only
 * with another setPointer.
 */
#include "EdgeAutoScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantle {

namespace {
// How far into the edge band the pointer is, as a step toward that edge.
int along(int pointer, int low, int high) {
    const auto speed = [](int depth) {
        // A depth of 24 in the 48 pixel band gives a share of 0.5 and a step of 12; the floor of 1
        // keeps a pointer just inside the band moving.
        const double share = std::clamp(double(depth) / EdgeAutoScroll::kEdge, 0.0, 1.0);
        return std::max(1, int(std::lround(share * EdgeAutoScroll::kMaxStep)));
    };
    if (pointer < low || pointer > high)
        return 0;
    // Tested first, so the low edge wins where an area is too small to keep its two bands apart.
    if (pointer < low + EdgeAutoScroll::kEdge)
        return -speed(low + EdgeAutoScroll::kEdge - pointer);
    if (pointer > high - EdgeAutoScroll::kEdge)
        return speed(pointer - (high - EdgeAutoScroll::kEdge));
    return 0;
}
} // namespace

QPoint EdgeAutoScroll::step(const QRect& area, const QPoint& pointer) {
    if (!area.contains(pointer))
        return {};
    return QPoint(along(pointer.x(), area.left(), area.right()), along(pointer.y(), area.top(), area.bottom()));
}

EdgeAutoScroll::EdgeAutoScroll(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (scrollOnce())
            emit scrolled();
        else
            m_timer.stop();
    });
}

void EdgeAutoScroll::setPointer(QWidget* window, const QPoint& global) {
    m_window = window;
    m_global = global;
    // The first step waits one interval: a pointer that only passes the
    // edge does not move the view.
    if (!m_timer.isActive())
        m_timer.start();
}

void EdgeAutoScroll::stop() {
    m_timer.stop();
    m_window = nullptr;
}

bool EdgeAutoScroll::scrollOnce() {
    if (!m_window)
        return false;
    bool moved = false;
    QWidget* widget = m_window->childAt(m_window->mapFromGlobal(m_global));
    for (; widget; widget = widget->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area)
            continue;
        QWidget* viewport = area->viewport();
        // The viewport is mapped to global coordinates because m_global is in them.
        const QPoint delta =
            step(QRect(viewport->mapToGlobal(QPoint()), viewport->size()), m_global);
        for (const auto& [bar, by] : {std::pair(area->horizontalScrollBar(), delta.x()),
                                      std::pair(area->verticalScrollBar(), delta.y())}) {
            if (!by)
                continue;
            const int before = bar->value();
            // setValue holds the value within the bar's range, so a bar already at its end reads
            // back unchanged and does not count as moved.
            bar->setValue(before + by);
            moved = moved || bar->value() != before;
        }
    }
    return moved;
}

} // namespace vantle
