#pragma once

#include "ThemeColor.h"

#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The brand glyph turning endlessly, one turn every 1.2 s, from the moment it
// is first shown. It turns even when motion is reduced.
class VantleSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 1200;

    VantleSpinner(qreal size, const ThemeColor& color, QWidget* parent = nullptr);

    bool isRotating() const { return m_rotation.state() == QAbstractAnimation::Running; }
    qreal angle() const { return m_angle; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
    ThemeColor m_color;
    qreal m_angle = 0;
    QVariantAnimation m_rotation;
};

} // namespace vantle
