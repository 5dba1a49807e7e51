#pragma once

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QTimer>

namespace vantle {

// A band of light that sweeps across a widget, eased in and out over 1 s and
// repeated every 2 s while active: the shine of a new suggestion. Only the
// widget's own pixels catch the light.
class ShineEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double kSweepSeconds = 1.0;
    static constexpr double kPeriodSeconds = 2.0;

    explicit ShineEffect(QObject* parent = nullptr);

    bool isActive() const { return m_active; }
    // Starts the sweeps from the left edge, or stops them.
    void setActive(bool active);
    // Where the band is at `seconds` since it started: 0 before the left
    // edge, 1 past the right edge; none between sweeps.
    static std::optional<double> sweepPosition(double seconds);

protected:
    void draw(QPainter* painter) override;

private:
    bool m_active = false;
    double m_start = 0;
    QTimer m_frames;
};

} // namespace vantle
