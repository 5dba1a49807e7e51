#pragma once

#include "capture/AccessibilityTrust.h"

#include <QThreadPool>

namespace vantle {

// Trust on the Linux desktop: the accessibility bus is switched on
// (org.a11y.Status.IsEnabled of the session's org.a11y.Bus). The question
// is asked away from the GUI thread, with a time limit.
class AtspiAccessibilityTrust : public AccessibilityTrust {
public:
    static constexpr int kCallTimeoutMs = 500;

    AtspiAccessibilityTrust();
    ~AtspiAccessibilityTrust() override;

    QFuture<bool> isTrusted() override;
    // Starts the desktop's accessibility settings (GNOME, KDE or Xfce),
    // whichever is installed; does nothing without one.
    void openSettings() override;

private:
    QThreadPool m_worker;
};

} // namespace vantle
