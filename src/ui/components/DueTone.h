#pragma once

#include "ThemeColor.h"

namespace vantle {

// The colours of a due date shown as a chip: its fill and its text.
struct DueTone {
    ThemeColor background;
    ThemeColor foreground;

    bool operator==(const DueTone&) const = default;
};

} // namespace vantle
