#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QWidget>

namespace vantle {

// A burst of small four-pointed stars that fly out from a point of a widget
// and fade: the celebration of done cards, accepted suggestions and the
// brand glyph. It lies over the widget it is made on, follows its size and
// takes no clicks. Each fire() is one burst of eleven particles whose
// progress follows a critically damped spring (mass 1, stiffness 30); a
// burst ends once its spring has settled, and bursts that overlap run side
// by side. Under reduce motion nothing is sprayed.
class ParticleSpray : public QWidget {
    Q_OBJECT
public:
    static constexpr int kParticles = 11;
    static constexpr qreal kStiffness = 30;
    // How far the particles fly, and their size, in points.
    static constexpr qreal kDistance = 44;
    static constexpr qreal kParticleSize = 10;

    explicit ParticleSpray(QWidget* host);

    // One burst from `unitOrigin` (fractions of the host's width and height),
    // the particles coloured in turn from `colors`.
    void fire(QPointF unitOrigin, const QList<QColor>& colors);

    // Bursts still drawn.
    int activeBursts() const;
    // The spring's progress `seconds` after a burst began, 0 to 1.
    static qreal progressAt(qreal seconds);
    // Seconds until a burst's spring has settled.
    static qreal lifetime();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Burst {
        double start;
        QPointF unitOrigin;
        QList<QColor> colors;
    };
    void prune();

    QList<Burst> m_bursts;
    QTimer m_frames;
};

} // namespace vantle
