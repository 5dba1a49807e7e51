#pragma once

#include <QFuture>
#include <QString>

namespace vantle {

// Whether this program may read other applications' text (the desktop's
// accessibility switch is on), and the way to turn that switch on.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual QFuture<bool> isTrusted() = 0;
    // Turns the desktop's accessibility on, as its own settings do. The
    // answer is empty once it is on, else one line saying why it could not
    // be turned on.
    virtual QFuture<QString> openSettings() = 0;
};

} // namespace vantle
