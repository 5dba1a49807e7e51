/*
 * Reports blending by looking for an owner of the screen's compositor selection.
 */
#include "Compositing.h"

#include "X11Selection.h"

namespace vantle {

bool Compositing::isActive() {
    if (!X11Selection::available())
        return true;
    return X11Selection::owner(X11Selection::forScreen("_NET_WM_CM_S")) != 0;
}

} // namespace vantle
