/*
 * Chooses a list row's background colour from its state and fills a rounded rectangle with it, or
 * draws nothing when there is none.
 */
#include "RowBackground.h"

#include "ContinuousShape.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vantle {

std::optional<ThemeColor> RowBackground::fill(bool isSelected, bool isHovered) {
    if (isSelected)
        return Theme::washStrong();
    if (isHovered)
        return Theme::wash();
    return std::nullopt;
}

void RowBackground::paint(QPainter& painter, const QRectF& rect, bool isSelected, bool isHovered) {
    const auto color = fill(isSelected, isHovered);
    if (!color)
        return;
    QPainterPath shape;
    shape = ContinuousShape::roundedRect(rect, kCornerRadius);
    // The painter is the caller's, so the antialiasing hint must not outlast this fill.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, color->resolved());
    painter.restore();
}

} // namespace vantle
