#pragma once

#include "capture/AccessibilityPrompt.h"

#include <QMessageBox>
#include <QPointer>

class QMessageBox;

namespace vantle {

// The request for accessibility access: an informational alert with "Open
// Settings" and "Cancel", opened without waiting; the answer comes back
// when the user clicks, or presses a key on a button moved to: neither is
// the default, so no typed word answers it. When access cannot be turned
// on, the alert comes back with the reason and "OK".
class AccessibilityAlert : public AccessibilityPrompt {
public:
    static constexpr const char* kMessage = "vantle needs Accessibility access";
    static constexpr const char* kInformative = "Grant access so vantle can capture selected text from other "
                                                "apps when you press the snippet shortcut.";
    static constexpr const char* kOpenSettings = "Open Settings";

    ~AccessibilityAlert() override;

    void ask(std::function<void(bool openSettings)> answer) override;
    void tell(const QString& problem) override;

    // The alert while it is up.
    QMessageBox* box() const { return m_box; }

private:
    static QMessageBox* makeBox(const QString& informative);
    void show(QMessageBox* box);

    QPointer<QMessageBox> m_box;
};

} // namespace vantle
