#pragma once

#include <functional>

namespace vantle {

// Whether the machine is known to be offline, as the system's network
// information says (NetworkManager, where its backend loads). Not knowing
// counts as online. GUI thread.
class Connectivity {
public:
    static bool isOffline();

    // Answers in place of the system; an empty function restores it.
    static void setSourceForTesting(std::function<bool()> source);
};

} // namespace vantle
