#pragma once

#include "model/FileShare.h"

namespace vantle {

// The outcome of one publication of a file.
struct ShareResult {
    FileShare share;    // as now stored
    bool isNew = false; // no share of the file existed before

    friend bool operator==(const ShareResult&, const ShareResult&) = default;
};

} // namespace vantle
