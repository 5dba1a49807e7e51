#pragma once

#include "SpinMotion.h"

#include <QGraphicsEffect>
#include <QPointF>
#include <QTimer>

namespace vantle {

// Turns a widget in depth about a vertical axis through an anchor (fractions
// of its width and height), with perspective, driven by SpinMotion: each
// kick() speeds it up by one turn per second. Under reduce motion nothing
// turns.
class SpinEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SpinEffect(QPointF unitAnchor = QPointF(0.5, 0.5), QObject* parent = nullptr);

    void kick();
    const SpinMotion& motion() const { return m_motion; }

protected:
    void draw(QPainter* painter) override;

private:
    QPointF m_anchor;
    SpinMotion m_motion;
    double m_last = 0;
    QTimer m_frames;
};

} // namespace vantle
