/*
 * Turns an ISO date and a moment into the chip's label, tone and warning flag, or into nothing.
 */
#include "DueChipModel.h"

#include "Theme.h"

namespace vantle {

const DueTone& DueChipModel::toneFor(DueCategory category) {
    switch (category) {
    // Today shares the urgent tone with overdue; only overdue gets the triangle in make().
    case DueCategory::overdue:
    case DueCategory::today:
        return Theme::dueUrgentTone();
    case DueCategory::thisWeek:
        return Theme::dueSoonTone();
    case DueCategory::later:
        return Theme::dueLaterTone();
    }
    return Theme::dueLaterTone();
}

std::optional<DueChipModel> DueChipModel::make(const QString& isoDate, double now, const DueCalendar& calendar) {
    const auto category = dueCategory(isoDate, now, calendar);
    if (!category)
        return std::nullopt;
    // Category and label are worked out separately, and both must exist for a chip.
    const auto label = relativeDueLabel(isoDate, now, calendar);
    if (!label)
        return std::nullopt;
    return DueChipModel{*category, *label, toneFor(*category), *category == DueCategory::overdue};
}

} // namespace vantle
