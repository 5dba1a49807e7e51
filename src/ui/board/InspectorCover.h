#pragma once

class QWidget;

namespace vantle {

// The card inspector lies over the trailing edge of the board: the board's
// controls under it are out of sight, and Tab passes them by.
class InspectorCover {
public:
    // Whether `widget` lies under an inspector shown in its window.
    static bool hides(const QWidget* widget);
    // Tab (or Shift+Tab) from the window's focus to the next control in the
    // chain that is in sight, with no stop on the way; false when no
    // inspector is shown, and the window's own Tab is meant.
    static bool focusNextPrev(QWidget* from, bool next);
};

} // namespace vantle
