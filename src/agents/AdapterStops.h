#pragma once

class QThread;

namespace vantle {

// The adapters still being stopped. A client that goes hands over the thread
// of its connection, on which the adapter's group is stopped and reaped, so
// the GUI thread never waits for a stop; the thread quits once it is done.
class AdapterStops {
public:
    // Takes over `thread`, whose last queued work quits it. GUI thread.
    static void adopt(QThread* thread);

    // Waits until every adopted stop has finished, at most `timeoutMs`
    // (forever when negative); true when none is left. Blocks: only for the
    // way out of the program, after its event loop has ended. The program
    // also waits here when its application object is destroyed.
    static bool waitForAll(int timeoutMs = -1);

    // Stops still under way. GUI thread.
    static int pending();
};

} // namespace vantle
