#pragma once

#include "platform/Error.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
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
            probe->value.emplace(co_await task);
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

// Runs the event loop until `task` ends and returns its result or rethrows
// its error. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    // Shared, so a task that outlives a timed-out wait writes into memory
    // that still exists.
    const auto outcome = probe(std::move(task));
    if (!waitUntil([&] { return outcome->done; }, timeoutMs))
        throw std::logic_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace vantle::test
