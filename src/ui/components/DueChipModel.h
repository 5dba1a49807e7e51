#pragma once

#include "DueTone.h"
#include "model/DueDate.h"

#include <QString>

#include <optional>

namespace vantle {

// What a due-date chip shows for a date seen from a moment: its label, its
// tone, whether the overdue warning triangle leads, and what it says to
// screen readers.
struct DueChipModel {
    static constexpr int kSpacing = 3;
    static constexpr int kVerticalPadding = 2;
    static constexpr int kHorizontalPadding = 7;
    static constexpr qreal kCornerRadius = 4;

    DueCategory category;
    QString label;
    DueTone tone;
    bool showsWarning;

    QString accessibleLabel() const { return QStringLiteral("Due: ") + label; }

    // None when the date does not parse.
    static std::optional<DueChipModel> make(const QString& isoDate, double now, const DueCalendar& calendar);
    static const DueTone& toneFor(DueCategory category);
};

} // namespace vantle
