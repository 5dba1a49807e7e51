#pragma once

#include <QFuture>

namespace vantle {

// Whether this program may read other applications' text (the desktop's
// accessibility bus is on), and the way to the setting that turns it on.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual QFuture<bool> isTrusted() = 0;
    // Opens the desktop's accessibility settings; waits for nothing.
    virtual void openSettings() = 0;
};

} // namespace vantle
