#pragma once

#include <QColor>
#include <QPixmap>

namespace vantle {

// The tray image: the brand glyph, with a small red dot at its top-trailing
// corner while at least one card is overdue. The count is never drawn.
class MenuBarIcon {
public:
    static constexpr int kGlyph = 22;
    static constexpr int kDot = 8;
    // The dot sits 4 px right of and 4 px above the glyph's corner, so the
    // image is 4 px wider and taller than the glyph. The dot keeps a clear
    // pixel from the image's edges, so its soft edge is not cut square; the
    // glyph keeps the whole image's scale, which a tray shrinks to its slot.
    static constexpr int kOffset = 4;
    static constexpr int kMargin = 1;
    static constexpr int kSide = kGlyph + kOffset;

    // The glyph's rectangle and the dot's inside the image.
    static QRect glyphRect() { return {0, kOffset, kGlyph, kGlyph}; }
    static QRect dotRect() { return {kSide - kMargin - kDot, kMargin, kDot, kDot}; }

    static QPixmap render(qint64 overdueCount, const QColor& glyphColor, qreal devicePixelRatio = 1.0);
};

} // namespace vantle
