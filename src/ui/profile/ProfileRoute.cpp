/*
 * Converts profile routes to their text names and back through one shared table, so the two
 * directions cannot disagree.
 */
#include "ProfileRoute.h"

#include <array>
#include <utility>

namespace vantle::profile_route {

namespace {
// A new route needs an entry here and a larger count; without the entry, rawValue gives a null
// string for it and fromRawValue finds nothing.
constexpr std::array<std::pair<ProfileRoute, const char*>, 7> kRoutes{{
    {ProfileRoute::overview, "overview"},
    {ProfileRoute::claudeChat, "claudeChat"},
    {ProfileRoute::claudeCode, "claudeCode"},
    {ProfileRoute::granola, "granola"},
    {ProfileRoute::dataSync, "dataSync"},
    {ProfileRoute::capture, "capture"},
    {ProfileRoute::updates, "updates"},
}};
} // namespace

QString rawValue(ProfileRoute route) {
    for (const auto& [value, raw] : kRoutes) {
        if (value == route)
            return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<ProfileRoute> fromRawValue(const QString& text) {
    for (const auto& [value, raw] : kRoutes) {
        if (text == QLatin1String(raw))
            return value;
    }
    return std::nullopt;
}

} // namespace vantle::profile_route
