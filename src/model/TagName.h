#pragma once

#include <QString>

#include <optional>

namespace vantle {

// A tag name as stored: trimmed, inner runs of white space and line breaks
// collapsed to one blank, letter case kept. Nothing when no visible text is
// left.
std::optional<QString> normalizedTagName(const QString& name);

} // namespace vantle
