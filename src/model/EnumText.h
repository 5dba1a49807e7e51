#pragma once

#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantle {

// The text values of an enumeration, the ones the database, the JSON forms and
// the agent tools carry. Specialise with a constexpr `entries` array listing
// every case with its text, in declaration order.
template <typename E>
struct EnumText;

template <typename E>
concept HasEnumText = std::is_enum_v<E> && requires { EnumText<E>::entries; };

template <HasEnumText E>
constexpr QLatin1StringView textOf(E value) {
    for (const auto& [e, text] : EnumText<E>::entries) {
        if (e == value)
            return QLatin1StringView(text);
    }
    return {};
}

template <HasEnumText E>
QString toString(E value) {
    return textOf(value);
}

// The case whose text value is exactly `text` (case-sensitive, no trimming).
template <HasEnumText E>
std::optional<E> fromString(QStringView text) {
    for (const auto& [e, value] : EnumText<E>::entries) {
        if (text == QLatin1StringView(value))
            return e;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <HasEnumText E>
constexpr auto allCases() {
    constexpr auto& entries = EnumText<E>::entries;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<E, sizeof...(I)>{entries[I].first...};
    }(std::make_index_sequence<entries.size()>{});
}

template <HasEnumText E>
size_t qHash(E value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::underlying_type_t<E>>(value), seed);
}

} // namespace vantle
