/*
 * Takes over threads through adopt() and keeps them in one mutex-guarded list until they have
 * finished, then deletes them. No timer cleans up: each adopt(), pending() and waitForAll() sweeps
 * the list, and the first adopt() registers a wait for the application object's destruction.
 */
#include "AdapterStops.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <vector>

namespace vantle {

namespace {

struct Stops {
    QMutex mutex;
    std::vector<QThread*> threads;
    bool waitsAtExit = false;
};

// Never destroyed: a stop may still run while static objects go.
Stops& stops() {
    static Stops* const instance = new Stops;
    return *instance;
}

void waitAtExit() { AdapterStops::waitForAll(); }

// Deletes the threads that have finished. Holds the lock.
void dropFinished(std::vector<QThread*>& threads) {
    std::erase_if(threads, [](QThread* thread) {
        if (!thread->isFinished())
            return false;
        // isFinished() can turn true just before the system thread ends; wait() closes that gap
        // ahead of the delete.
        thread->wait();
        delete thread;
        return true;
    });
}

} // namespace

void AdapterStops::adopt(QThread* thread) {
    Stops& all = stops();
    QMutexLocker locker(&all.mutex);
    dropFinished(all.threads);
    all.threads.push_back(thread);
    if (!all.waitsAtExit) {
        all.waitsAtExit = true;
        qAddPostRoutine(waitAtExit);
    }
}

bool AdapterStops::waitForAll(int timeoutMs) {
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    Stops& all = stops();
    QMutexLocker locker(&all.mutex);
    // One deadline covers the whole list: of 5000 ms, a first thread taking 4000 leaves 1000 for
    // the rest. The lock stays held, so adopt() and pending() block meanwhile.
    for (QThread* thread : all.threads)
        thread->wait(deadline);
    dropFinished(all.threads);
    return all.threads.empty();
}

int AdapterStops::pending() {
    Stops& all = stops();
    QMutexLocker locker(&all.mutex);
    dropFinished(all.threads);
    return int(all.threads.size());
}

} // namespace vantle
