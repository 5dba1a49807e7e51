#pragma once

#include <QList>

class QWidget;

namespace vantle {

// Tab in screen order for a panel whose controls come and go (chips,
// rows): the controls as they are laid out, not in the order they were made.
class ScreenTabOrder {
public:
    // The controls under `root` that Tab stops at (tab focus, shown,
    // enabled, no focus proxy, in root's own window), in screen order: rows
    // from top to bottom, left to right in a row; a control starts a new
    // row once it lies wholly below the row above.
    static QList<QWidget*> controls(const QWidget* root);
    // Puts `root`'s controls into the window's Tab chain in that order, one
    // after the other where the first of them stands; returns them.
    static QList<QWidget*> apply(const QWidget* root);
};

} // namespace vantle
