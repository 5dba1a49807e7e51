#pragma once

#include <QColor>

namespace vantle {

// A drop shadow: colour, blur radius and offset, in points.
struct ShadowPreset {
    QColor color;
    qreal radius = 0;
    qreal x = 0;
    qreal y = 0;
};

} // namespace vantle
