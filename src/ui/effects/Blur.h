#pragma once

#include <QImage>

namespace vantle {

// A Gaussian-like blur (three box passes) of a premultiplied image. A blur
// "radius" is the distance over which the blur spreads; its standard
// deviation is half of it.
class Blur {
public:
    // `image` blurred by `radius` device pixels; the result has the same
    // size (edges fade towards transparent), format ARGB32 premultiplied.
    static QImage gaussian(const QImage& image, qreal radius);
    // The same for large pictures: blurs a copy at half size when the radius
    // allows it, then scales it back. For whole-window backdrops.
    static QImage gaussianFast(const QImage& image, qreal radius);
    // How far beyond a shape a blur of `radius` still shows.
    static int extent(qreal radius);
};

} // namespace vantle
