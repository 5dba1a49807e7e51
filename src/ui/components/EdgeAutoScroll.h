#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

namespace vantle {

// Scrolls the scroll areas under a dragged pointer while it rests near one
// of their edges, as the platform's scroll views do during a drag: the
// nearer the edge, the faster, and it goes on while the pointer stays.
class EdgeAutoScroll : public QObject {
    Q_OBJECT
public:
    static constexpr int kEdge = 48;
    static constexpr int kMaxStep = 24;
    static constexpr int kIntervalMs = 16;

    // Pixels to scroll per step for a pointer at `pointer` over `area`
    // (the same coordinates): toward the edge it is near, zero away from
    // the edges or outside the area.
    static QPoint step(const QRect& area, const QPoint& pointer);

    explicit EdgeAutoScroll(QObject* parent = nullptr);

    // The pointer is at `global` over `window`.
    void setPointer(QWidget* window, const QPoint& global);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

signals:
    // A step moved something: what lies under the pointer may have changed.
    void scrolled();

private:
    // One step of every scroll area under the pointer; false when none moved.
    bool scrollOnce();

    QTimer m_timer;
    QPointer<QWidget> m_window;
    QPoint m_global;
};

} // namespace vantle
