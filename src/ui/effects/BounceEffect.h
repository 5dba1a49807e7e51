#pragma once

#include <QGraphicsEffect>
#include <QTimer>

namespace vantle {

// Makes a widget jump: each jump() lifts it by the given height and lets it
// fall back, up and down within 0.45 s. Under reduce motion it stays put.
class BounceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double kSeconds = 0.45;

    explicit BounceEffect(QObject* parent = nullptr);

    void jump(qreal height);
    // How far up the widget is drawn now, in points.
    qreal lift() const;
    // The lift `seconds` into a jump of `height`.
    static qreal liftAt(double seconds, qreal height);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_start = -1e9;
    qreal m_height = 0;
    QTimer m_frames;
};

} // namespace vantle
