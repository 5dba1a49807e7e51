#pragma once

namespace vantle {

// The board strip's measures.
namespace BoardLayout {

constexpr int kStripPadding = 24;
constexpr int kColumnSpacing = 16;
constexpr int kColumnWidth = 288;
constexpr int kCollapsedAddColumnHeight = 48;
constexpr int kEditingAddColumnHeight = 72;

// The viewport height less the strip's paddings; may be below 0.
inline double columnHeight(double viewportHeight) { return viewportHeight - 2 * kStripPadding; }
// The height a widget is given for a column height: a negative height
// is no height at all.
inline int widgetHeight(double columnHeight) { return columnHeight > 0 ? int(columnHeight) : 0; }
inline int addColumnFrameHeight(double columnHeight, bool editing) {
    const double cap = editing ? kEditingAddColumnHeight : kCollapsedAddColumnHeight;
    return widgetHeight(columnHeight < cap ? columnHeight : cap);
}

} // namespace BoardLayout

} // namespace vantle
