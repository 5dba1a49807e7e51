#pragma once

#include <functional>

namespace vantle {

// Asks the user for accessibility access. The screen layer shows it; the
// answer comes back later, never by waiting.
class AccessibilityPrompt {
public:
    virtual ~AccessibilityPrompt() = default;

    // Calls `answer` once, with true for "open the settings".
    virtual void ask(std::function<void(bool openSettings)> answer) = 0;
};

} // namespace vantle
