#pragma once

#include <QString>
#include <QtGlobal>

namespace vantle {

// The process groups of our children that still run (adapters, installs,
// runs of `claude`, of npm): one record for the way out and for a crash.
// Whatever is still listed when the program goes is ended with it, and
// when the program is killed, by a warden process or else at its next
// start: nothing we started outlives us.
class RunningGroups {
public:
    // How long a group has after SIGTERM at the way out before SIGKILL.
    static constexpr int kExitGraceMs = 2000;

    // The program's start: ends what the record at `path` lists from a run
    // that did not end (SIGTERM, SIGKILL after a grace on this thread's
    // event loop), then keeps the record there; the warden is started with
    // the first group that runs from then on.
    // Returns how many processes of that run it ended.
    static int keepRecord(const QString& path);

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
