#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace vantle {

// The value of `read`, or `fallback` when it throws: for the board reads
// whose failure only leaves a part of the board empty.
template <typename F, typename T = std::invoke_result_t<F>>
T readOrDefault(F&& read, T fallback = T()) {
    try {
        return std::forward<F>(read)();
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace vantle
