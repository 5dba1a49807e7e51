#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

// Calls `done` on `context`'s thread with the future's result, or with none
// when the future fails, is cancelled, or has not finished after
// `timeoutMs`. Nothing waits; `done` runs once, and not at all once
// `context` is gone.
template <typename T>
void whenFinished(QFuture<T> future, int timeoutMs, QObject* context, std::function<void(std::optional<T>)> done) {
    auto called = std::make_shared<bool>(false);
    auto callback = std::make_shared<std::function<void(std::optional<T>)>>(std::move(done));
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, called, callback] {
        watcher->deleteLater();
        if (*called)
            return;
        *called = true;
        std::optional<T> result;
        try {
            QFuture<T> finished = watcher->future();
            if (!finished.isCanceled() && finished.resultCount() > 0)
                result = finished.result();
        } catch (...) {
        }
        (*callback)(std::move(result));
    });
    QTimer::singleShot(timeoutMs, context, [called, callback] {
        if (*called)
            return;
        *called = true;
        (*callback)(std::nullopt);
    });
    watcher->setFuture(future);
}

} // namespace vantle
