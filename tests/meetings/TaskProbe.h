#pragma once

#include "platform/Error.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vantle::test {

// Runs a coroutine in the background and keeps how it ended, so a test can
// start several at once and look at each afterwards.
template <typename T>
struct TaskProbe {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // The error rethrown as E, or nothing when it ended otherwise.
    template <typename E>
    std::optional<E> errorAs() const {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // The description of a vantle::Error it ended with; empty otherwise.
    QString errorText() const {
        const auto e = errorAs<Error>();
        return e ? e->description() : QString();
    }
};

namespace detail {
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<TaskProbe<T>> probe) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            probe->value = true;
        } else {
            probe->value = co_await task;
        }
    } catch (...) {
        probe->error = std::current_exception();
    }
    probe->done = true;
}
} // namespace detail

template <typename T>
std::shared_ptr<TaskProbe<T>> probe(QCoro::Task<T> task) {
    auto probe = std::make_shared<TaskProbe<T>>();
    detail::collect(std::move(task), probe);
    return probe;
}

} // namespace vantle::test
