#pragma once

#include <QHashFunctions>

#include <optional>

namespace vantle {

// Lets an optional field take part in qHashMulti: an empty optional hashes
// apart from one holding a default value.
template <typename T>
struct OptionalHash {
    const std::optional<T>& value;
};

template <typename T>
OptionalHash(const std::optional<T>&) -> OptionalHash<T>;

template <typename T>
size_t qHash(const OptionalHash<T>& wrapped, size_t seed = 0) noexcept {
    if (!wrapped.value)
        return ::qHash(false, seed);
    return qHashMulti(seed, true, *wrapped.value);
}

} // namespace vantle
