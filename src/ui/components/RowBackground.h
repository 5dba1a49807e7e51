#pragma once

#include "ThemeColor.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace vantle {

// The hover and selection fill behind a list row; selection wins over hover.
class RowBackground {
public:
    static constexpr qreal kCornerRadius = 6;

    // None when the row is neither selected nor hovered.
    static std::optional<ThemeColor> fill(bool isSelected, bool isHovered);
    static void paint(QPainter& painter, const QRectF& rect, bool isSelected, bool isHovered);
};

} // namespace vantle
