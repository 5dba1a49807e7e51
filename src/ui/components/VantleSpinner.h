#pragma once

#include "TurningIndicator.h"

namespace vantle {

// The brand glyph turning endlessly, one turn every 1.2 s, from the moment it
// is first shown. It turns even when motion is reduced.
class VantleSpinner : public TurningIndicator {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 1200;

    VantleSpinner(qreal size, const ThemeColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantle
