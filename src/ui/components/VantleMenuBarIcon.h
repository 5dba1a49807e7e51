#pragma once

#include <QColor>
#include <QIcon>

class QPainter;

namespace vantle {

// The brand glyph as the 22 by 22 tray image: drawn on demand at any scale,
// in black, and marked as a mask so the tray may tint it.
class VantleMenuBarIcon {
public:
    static constexpr int kSize = 22;

    // The one process-wide icon, black and marked as a mask.
    static const QIcon& icon();
    // The same drawing in `color`, for trays that show icons as they are.
    static QIcon tinted(const QColor& color);

    // The drawing handler: strokes the glyph into `rect` with a line of
    // width / 16, scaled by the width alone and laid out y-up from the
    // rectangle's bottom. Draws nothing and returns false without a painter.
    static bool draw(QPainter* painter, const QRectF& rect, const QColor& color = Qt::black);
};

} // namespace vantle
