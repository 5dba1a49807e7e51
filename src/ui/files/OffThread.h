#pragma once

#include "platform/BackgroundPool.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>
#include <tuple>
#include <utility>

namespace vantle {

// Runs `work` on the global pool and hands its result to `done` on the
// receiver's thread; nothing is delivered once the receiver is gone.
template <typename Work, typename Done> void runOffThread(QObject* receiver, Work work, Done done) {
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         done(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), std::move(work)));
}

// Lets the last references to replaced data go on the pool: freeing tens of
// thousands of strings and nodes would otherwise hold up the GUI thread.
template <typename... Containers> void releaseOffThread(Containers&&... containers) {
    auto held = std::make_shared<std::tuple<std::decay_t<Containers>...>>(std::move(containers)...);
    BackgroundPool::instance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace vantle
