#pragma once

class QWidget;

namespace vantle {

// The pointing-hand cursor while the pointer is over a clickable view. The
// cursor belongs to the widget, so the previous cursor comes back when the
// pointer leaves and when the widget goes away while hovered.
class PointerOnHover {
public:
    static void apply(QWidget* widget);
};

} // namespace vantle
