#pragma once

#include "ThemeColor.h"

#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// A square indicator that turns endlessly, one turn per `turnMs`, from the
// moment it is first shown; hidden, it pauses at its angle. It turns even
// when motion is reduced. Subclasses paint it at angle().
class TurningIndicator : public QWidget {
    Q_OBJECT
public:
    bool isRotating() const { return m_rotation.state() == QAbstractAnimation::Running; }
    qreal angle() const { return m_angle; }
    QSize sizeHint() const override;

protected:
    TurningIndicator(qreal size, const ThemeColor& color, int turnMs, QWidget* parent);

    qreal side() const { return m_size; }
    const ThemeColor& color() const { return m_color; }
    // The indicator's square, centred in the widget.
    QRectF frame() const;

    // Whether turning from one angle to the other changes what is drawn:
    // an indicator that steps is painted only when it steps.
    virtual bool drawsAnew(qreal from, qreal to) const { return from != to; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size;
    ThemeColor m_color;
    qreal m_angle = 0;
    QVariantAnimation m_rotation;
};

} // namespace vantle
