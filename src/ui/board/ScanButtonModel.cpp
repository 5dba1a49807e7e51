/*
 * Turns the scan state, the Granola connection and the Inbox count into one complete description
 * of the button, without touching a widget. A running scan wins over the connection state, and
 * fields a branch does not set keep the defaults from the header.
 */
#include "ScanButtonModel.h"

namespace vantle {

ScanButtonModel ScanButtonModel::of(bool scanning, bool granolaConnected, qsizetype inboxCardCount) {
    ScanButtonModel model;
    if (scanning) {
        model.icon = Icon::spinner;
        model.caption = QStringLiteral("Scanning…");
        model.ring = true;
        model.tooltip = QStringLiteral("Scanning Granola…");
        model.enabled = false;
        model.action = Action::none;
    } else if (granolaConnected) {
        model.caption = QStringLiteral("Get tasks");
        model.tooltip = QStringLiteral("Scan Granola for new tasks");
        model.action = Action::scan;
        // A count of 0 leaves the badge empty, so the view hides it instead of showing "0".
        if (inboxCardCount >= 1)
            model.badge = inboxCardCount;
    } else {
        model.caption = QStringLiteral("Connect Granola");
        model.tooltip = QStringLiteral("Connect Granola in Profile to enable scanning");
        model.action = Action::connect;
    }
    return model;
}

} // namespace vantle
