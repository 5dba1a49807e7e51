/*
 * Blurs an image with three box filters in a row, which together come close to a Gaussian. Each
 * box runs along the rows from the image into a scratch buffer, then down the columns back into
 * the image. The fast route does the same on a half-size copy and enlarges the outcome.
 */
#include "Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantle {

namespace {

// Box widths whose three passes approximate a Gaussian of deviation sigma.
std::array<int, 3> boxesFor(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // The first m boxes take the smaller odd width. Sigma 5 gives ideal 10.05, lower 9, upper 11
    // and m = round(1.5) = 2, so the widths are 9, 9 and 11.
    const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i)
        sizes[size_t(i)] = i < m ? lower : upper;
    return sizes;
}

// One box pass along a line of `count` pixels `stride` apart (4 channels
// each), reading `in`, writing `out`. Outside the line counts as transparent.
void boxLine(const quint8* in, quint8* out, int count, int stride, int radius) {
    const int window = 2 * radius + 1;
    std::array<int, 4> sum{0, 0, 0, 0};
    // Seeds the window centred on pixel 0; the clamp keeps lines shorter than the radius in
    // bounds.
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        for (int c = 0; c < 4; ++c)
            sum[size_t(c)] += in[i * stride + c];
    for (int i = 0; i < count; ++i) {
        // Dividing by the full window even near the ends is what fades the edges; adding half of
        // it first rounds to nearest.
        for (int c = 0; c < 4; ++c)
            out[i * stride + c] = quint8((sum[size_t(c)] + window / 2) / window);
        const int add = i + radius + 1;
        const int drop = i - radius;
        for (int c = 0; c < 4; ++c) {
            if (add < count)
                sum[size_t(c)] += in[add * stride + c];
            if (drop >= 0)
                sum[size_t(c)] -= in[drop * stride + c];
        }
    }
}

void boxPass(QImage& image, QImage& scratch, int radius) {
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    const int bpl = int(image.bytesPerLine());
    for (int y = 0; y < h; ++y)
        boxLine(image.constScanLine(y), scratch.scanLine(y), w, 4, radius);
    for (int x = 0; x < w; ++x)
        boxLine(scratch.constBits() + x * 4, image.bits() + x * 4, h, bpl, radius);
}

} // namespace

QImage Blur::gaussian(const QImage& source, qreal radius) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0.25 || image.isNull())
        return image;
    QImage scratch(image.size(), QImage::Format_ARGB32_Premultiplied);
    image.detach();
    for (int box : boxesFor(radius / 2.0))
        boxPass(image, scratch, (box - 1) / 2);
    return image;
}

QImage Blur::gaussianFast(const QImage& source, qreal radius) {
    if (radius < 6 || source.width() < 4 || source.height() < 4)
        return gaussian(source, radius);
    const QImage half = source.scaled(source.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Half the pixels per side need half the radius: 12 becomes 6.
    QImage blurred = gaussian(half, radius / 2.0);
    QImage full = blurred.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    full.setDevicePixelRatio(source.devicePixelRatio());
    return full;
}

// Radius 10 gives 15, enough for the 4 + 4 + 5 = 13 pixels its boxes reach.
int Blur::extent(qreal radius) { return int(std::ceil(radius * 1.5)); }

} // namespace vantle
