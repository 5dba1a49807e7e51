#pragma once

#include <QString>

#include <optional>

namespace vantle {

// The panes of the profile page. The raw value of each is its case name.
enum class ProfileRoute { overview, claudeChat, claudeCode, granola, dataSync, capture, updates };

namespace profile_route {
QString rawValue(ProfileRoute route);
// The route whose raw value is exactly `text` (case matters), else none.
std::optional<ProfileRoute> fromRawValue(const QString& text);
} // namespace profile_route

} // namespace vantle
