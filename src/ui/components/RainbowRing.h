#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The rainbow palette stroked along the outline of the control it sits on,
// its colours cycling once around the colour wheel every 3 s (at rest under
// reduce motion). It covers the control exactly, follows its size, and never
// takes clicks or hover: the control beneath does.
class RainbowRing : public QWidget {
    Q_OBJECT
public:
    enum class Shape : quint8 { capsule, roundedRect };

    static constexpr int kCycleMs = 3000;

    // Made a child of `control`; `cornerRadius` is used by roundedRect only.
    RainbowRing(QWidget* control, Shape shape, qreal lineWidth, qreal cornerRadius = 0);

    Shape shape() const { return m_shape; }
    qreal lineWidth() const { return m_lineWidth; }
    // Whether the colour cycle runs (set once when the ring is shown).
    bool isSpinning() const { return m_spin; }
    // The hue cycle advances only while the ring can be seen.
    bool isCycling() const { return m_cycle.state() == QAbstractAnimation::Running; }
    // The current hue rotation, 0 to 360 degrees.
    qreal hueRotation() const { return m_hue; }

    // The six colour stops, clockwise from the shape's right-hand middle:
    // the palette, then its first colour again, rotated in hue by `degrees`.
    static QList<QColor> ringColors(qreal degrees);
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Shape m_shape;
    qreal m_lineWidth;
    qreal m_cornerRadius;
    bool m_spin = false;
    qreal m_hue = 0;
    QVariantAnimation m_cycle;
};

} // namespace vantle
