/*
 * Runs work on one thread by posting it to an object living there, whose event loop takes the
 * calls in order. async() only posts, while sync() also waits for the work to end. run() goes
 * through async() and reports by a future.
 */
#include "SerialQueue.h"

#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>

namespace vantle {

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)) {
    m_thread = new QThread;
    m_thread->setObjectName(m_label);
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

SerialQueue::~SerialQueue() {
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so nothing runs on the context any more.
    delete m_context;
    delete m_thread;
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == m_thread;
}

void SerialQueue::async(std::function<void()> work) {
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()>& work) {
    // Waiting here for a call queued to this same thread would deadlock.
    if (isCurrent()) {
        work();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                work();
            } catch (...) {
                // Carried to the waiting thread, as it must not escape into the event loop.
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

QFuture<void> SerialQueue::run(std::function<void()> work) {
    // Shared because std::function needs a copyable callable and QPromise only moves; dropped
    // unrun, it cancels the future.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    async([promise, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace vantle
