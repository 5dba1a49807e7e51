#pragma once

#include "support/TestUtil.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantle::test {

// Runs the event loop until `task` ends and returns its result or rethrows
// its error. (QCoro::waitFor never returns when the task throws.)
namespace detail {
template <typename T>
struct Outcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

// The outcome is shared, so a task that outlives a timed-out wait writes
// into memory that still exists.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->result.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task, int timeoutMs) {
    auto outcome = std::make_shared<Outcome<T>>();
    settle(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->done; }, timeoutMs))
        throw std::logic_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome;
}
} // namespace detail

template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    if constexpr (std::is_void_v<T>)
        detail::run(std::move(task), timeoutMs);
    else
        return std::move(*detail::run(std::move(task), timeoutMs)->result);
}

} // namespace vantle::test
