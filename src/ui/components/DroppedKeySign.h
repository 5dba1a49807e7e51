#pragma once

#include <functional>

namespace vantle {

// Keys that nothing takes (typed for a text that never came, or after
// Return ended a field's editing) are dropped rather than sent to a
// control the person never chose; the desktop's bell says so, as it does
// for any key no window takes.
class DroppedKeySign {
public:
    // Rings the bell once.
    static void give();
    // Tests count the signs instead of ringing; an empty function rings again.
    static void replaceForTesting(std::function<void()> sign);
};

} // namespace vantle
