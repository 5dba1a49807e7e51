#pragma once

#include "ACPError.h"

#include <utility>
#include <variant>

namespace vantle {

// What a request to the adapter came back with: a value or an error.
template <typename T>
class ACPOutcome {
public:
    ACPOutcome(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    ACPOutcome(ACPError error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool isSuccess() const { return m_value.index() == 0; }
    const T& value() const { return std::get<0>(m_value); }
    const ACPError& error() const { return std::get<1>(m_value); }

private:
    std::variant<T, ACPError> m_value;
};

} // namespace vantle
