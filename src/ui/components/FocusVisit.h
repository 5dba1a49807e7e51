#pragma once

#include <Qt>

namespace vantle {

// Whether a focus change is a visit elsewhere that gives the focus back as
// it was: a menu or the menu bar taking the keys, or another window. A
// control keeps showing (or not showing) its focus ring across it.
inline bool isFocusVisit(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason ||
           reason == Qt::ActiveWindowFocusReason;
}

} // namespace vantle
