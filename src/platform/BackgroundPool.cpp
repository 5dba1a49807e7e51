#include "BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <mutex>

namespace vantle {

namespace {

QThreadPool* makePool() {
    auto* pool = new QThreadPool;
    pool->setObjectName(QStringLiteral("vantle background"));
    pool->setMaxThreadCount(QThread::idealThreadCount());
    // Like Qt's own pool: work still running when the application object
    // goes is finished then, not cut off later at exit.
    qAddPostRoutine([] { BackgroundPool::instance()->waitForDone(); });
    return pool;
}

} // namespace

QThreadPool* BackgroundPool::instance() {
    // Never freed: a task may still be handed over while statics go.
    static QThreadPool* const pool = makePool();
    return pool;
}

bool BackgroundPool::tryStartLeavingOneFree(std::function<void()> work) {
    // The check and the start as one step: two indexes asking at the same
    // moment would both see the spare thread and take it between them.
    static std::mutex starting;
    const std::lock_guard lock(starting);
    QThreadPool* pool = instance();
    if (pool->activeThreadCount() >= pool->maxThreadCount() - 1)
        return false;
    return pool->tryStart(std::move(work));
}

} // namespace vantle
