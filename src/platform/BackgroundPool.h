#pragma once

#include <functional>

class QThreadPool;

namespace vantle {

// The threads our own background work runs on: board reads, file reads and
// writes, searches. Not Qt's global pool: Qt's painting and image code split
// their work over that pool and wait for it on the GUI thread, so a read of
// ours queued there would hold up a paint.
class BackgroundPool {
public:
    static QThreadPool* instance();

    // Starts long bulk work (the index's readers and walkers) only on a
    // thread that is free now, and only while another stays free for the
    // short reads a screen waits for (a board reload, a file opened).
    static bool tryStartLeavingOneFree(std::function<void()> work);
};

} // namespace vantle
