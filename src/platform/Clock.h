#pragma once

#include <functional>

namespace vantle {

// The present moment as seconds since 1970. Tests replace the source.
class Clock {
public:
    static double now();
    // Replaces the source of the present moment; an empty function restores
    // the system clock.
    static void setSourceForTesting(std::function<double()> source);
};

} // namespace vantle
