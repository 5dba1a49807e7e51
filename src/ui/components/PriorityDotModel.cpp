/*
 * Maps an optional priority to the menu entries, the spoken label and the fill colour of its dot.
 * An absent priority is a proper state throughout: it is the value behind "None", it has a label
 * of its own, and it has no fill.
 */
#include "PriorityDotModel.h"

#include "Theme.h"

namespace vantle {

QList<PriorityDotModel::MenuItem> PriorityDotModel::menuItems() {
    return {
        {QStringLiteral("High"), Priority::high, false},
        {QStringLiteral("Medium"), Priority::medium, false},
        {QStringLiteral("Low"), Priority::low, false},
        {QStringLiteral("None"), std::nullopt, true},
    };
}

QString PriorityDotModel::accessibleLabel(std::optional<Priority> priority) {
    if (!priority)
        return QStringLiteral("Set priority");
    switch (*priority) {
    case Priority::high:
        return QStringLiteral("Priority: High");
    case Priority::medium:
        return QStringLiteral("Priority: Med");
    case Priority::low:
        return QStringLiteral("Priority: Low");
    }
    // Reached only by a value that matches no case; it is then announced like an unset priority.
    return QStringLiteral("Set priority");
}

std::optional<ThemeColor> PriorityDotModel::fill(std::optional<Priority> priority) {
    if (!priority)
        return std::nullopt;
    switch (*priority) {
    case Priority::high:
        return Theme::priorityHigh();
    case Priority::medium:
        return Theme::priorityMedium();
    case Priority::low:
        return Theme::priorityLow();
    }
    // Likewise, an unmatched value is drawn as unset.
    return std::nullopt;
}

} // namespace vantle
