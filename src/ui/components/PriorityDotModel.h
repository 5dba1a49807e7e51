#pragma once

#include "ThemeColor.h"
#include "model/BoardEnums.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// What a card's priority dot shows, says and offers.
class PriorityDotModel {
public:
    static constexpr int kFrameSize = 22;
    static constexpr int kHitTarget = 28;
    static constexpr int kDotSize = 8;

    struct MenuItem {
        QString title;
        std::optional<Priority> value;
        bool dividerBefore = false;
    };

    // "High", "Medium", "Low", a divider, "None"; the current priority is
    // not marked.
    static QList<MenuItem> menuItems();
    // "Set priority" without one, else "Priority: High", "Priority: Med"...
    static QString accessibleLabel(std::optional<Priority> priority);
    // The dot's fill; none draws the dashed ring of an unset priority.
    static std::optional<ThemeColor> fill(std::optional<Priority> priority);
};

} // namespace vantle
