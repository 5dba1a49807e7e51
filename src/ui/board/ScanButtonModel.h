#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantle {

// The meeting-scan button's look and action in its three states.
struct ScanButtonModel {
    enum class Icon { sparkles, spinner };
    enum class Action { connect, scan, none };

    Icon icon = Icon::sparkles;
    QString caption;
    std::optional<qsizetype> badge; // the Inbox count, when shown
    bool ring = false;
    QString tooltip;
    bool enabled = true;
    Action action = Action::connect;

    static ScanButtonModel of(bool scanning, bool granolaConnected, qsizetype inboxCardCount);
};

} // namespace vantle
