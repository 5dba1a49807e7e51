#pragma once

#include "TurningIndicator.h"

namespace vantle {

// The desktop's small circular progress indicator: twelve spokes round a
// centre, fading behind the brightest one as it steps round, one turn a
// second. Shown where work of unknown length goes on (not the brand spinner).
class ProgressIndicator : public TurningIndicator {
    Q_OBJECT
public:
    // The small control size.
    static constexpr qreal kSmallSize = 16;
    static constexpr int kSpokes = 12;
    static constexpr int kTurnMs = 1000;

    explicit ProgressIndicator(const ThemeColor& color, qreal size = kSmallSize, QWidget* parent = nullptr);

    // The spoke drawn brightest now, counted clockwise from twelve o'clock.
    int leadingSpoke() const;

protected:
    bool drawsAnew(qreal from, qreal to) const override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantle
