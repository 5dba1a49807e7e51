#pragma once

#include "platform/AccessibilityTrust.h"

#include <QThreadPool>

namespace vantle {

// Trust on the Linux desktop: the accessibility bus is switched on
// (org.a11y.Status.IsEnabled of the session's org.a11y.Bus). Questions and
// the switch go away from the GUI thread, with time limits.
class AtspiAccessibilityTrust : public AccessibilityTrust {
public:
    static constexpr int kCallTimeoutMs = 500;

    AtspiAccessibilityTrust();
    ~AtspiAccessibilityTrust() override;

    QFuture<bool> isTrusted() override;
    // Sets IsEnabled on the session bus and, where GNOME's
    // toolkit-accessibility setting exists, that as well.
    QFuture<QString> openSettings() override;

private:
    QThreadPool m_worker;
};

} // namespace vantle
