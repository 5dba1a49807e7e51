#pragma once

#include "platform/Text.h"

#include <algorithm>

namespace vantle {

// Sorts `list` ascending by the text `key` gives, with the localized
// case-insensitive comparison; stable, so names that compare equal
// ("Notes", "notes") keep their order.
template <typename List, typename Key>
void sortByLocalizedName(List& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        return text::localizedCaseInsensitiveCompare(key(a), key(b)) < 0;
    });
}

} // namespace vantle
