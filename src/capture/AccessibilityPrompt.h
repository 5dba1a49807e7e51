#pragma once

#include <QString>

#include <functional>

namespace vantle {

// Asks the user for accessibility access. The screen layer shows it; the
// answer comes back later, never by waiting.
class AccessibilityPrompt {
public:
    virtual ~AccessibilityPrompt() = default;

    // Calls `answer` once, with true for "open the settings".
    virtual void ask(std::function<void(bool openSettings)> answer) = 0;
    // Shows, in the same alert, the one line that says why access cannot be
    // turned on here.
    virtual void tell(const QString& problem) = 0;
};

} // namespace vantle
