#pragma once

#include <QtGlobal>

namespace vantle {

// The process groups of our children that still run (installs, runs of
// `claude`, of npm). Whatever is still listed when the program goes is
// ended with it: nothing we started outlives us.
class RunningGroups {
public:
    // How long a group has after SIGTERM at the way out before SIGKILL.
    static constexpr int kExitGraceMs = 2000;

    // Lists the group led by `leader` until remove(). Any thread.
    static void add(qint64 leader);
    static void remove(qint64 leader);
    static bool contains(qint64 leader);

    // Ends every listed group: SIGTERM, up to `graceMs` for all to go, then
    // SIGKILL for what is left. Blocks: only for the way out of the program
    // (it also runs when the application object is destroyed).
    static void endAll(int graceMs = kExitGraceMs);
};

} // namespace vantle
