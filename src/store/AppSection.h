#pragma once

#include "model/EnumText.h"

namespace vantle {

// The sections of the main window.
enum class AppSection { board, files, decisions };

template <>
struct EnumText<AppSection> {
    static constexpr std::array<std::pair<AppSection, const char*>, 3> entries{{
        {AppSection::board, "Board"},
        {AppSection::files, "Files"},
        {AppSection::decisions, "Decisions"},
    }};
};

} // namespace vantle
