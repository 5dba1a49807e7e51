/*
 * Checks the small status marks of cards and columns: due dates, the done box, priorities and the
 * column header's dot. Most checks call static model functions, which need no widget; the due
 * chip's model is given the present and the calendar as arguments, so its labels do not depend on
 * the machine's date. The chip widget takes the present from Clock instead, so its test installs a
 * source of its own and removes it at the end.
 */
#include "platform/Clock.h"
#include "ui/components/AccessibilityHidden.h"
#include "ui/components/ColumnHeaderDot.h"
#include "ui/components/DoneCheckboxModel.h"
#include "ui/components/DueChipModel.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/PriorityDotModel.h"
#include "ui/components/Theme.h"

#include <QAccessible>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Wednesday 11 March 2026, noon UTC.
double wednesdayNoon() { return double(QDateTime(QDate(2026, 3, 11), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch()); }

// Fixes the zone, the language and the first day of the week, since each can change a label: the
// zone decides which day it is, the locale the names, and the Sunday start where this week ends.
DueCalendar usCalendar() { return DueCalendar{QTimeZone("UTC"), QLocale(QLocale::English, QLocale::UnitedStates), Qt::Sunday}; }

// Holds only the label and the category; the warning, the tone and the spoken label are derived
// from these two in the loop.
struct DueCase {
    const char* isoDate;
    const char* label;
    DueCategory category;
};

// Late dates count whole days: from 31 December to 11 March is 31 + 28 + 11 = 70. One day late has
// its own word. A later date shows its year only when that differs from the present one, as 2027
// does here.
TEST(DueChipModel, LabelsAndTonesAcrossDates) {
    const DueCase cases[] = {
        {"2026-03-11", "Today", DueCategory::today},
        {"2026-03-10", "Yesterday", DueCategory::overdue},
        {"2026-03-08", "3d late", DueCategory::overdue},
        {"2025-12-31", "70d late", DueCategory::overdue},
        {"2026-03-12", "Thu", DueCategory::thisWeek},
        // The week runs Sunday to Saturday.
        {"2026-03-14", "Sat", DueCategory::thisWeek},
        {"2026-03-15", "Mar 15", DueCategory::later},
        {"2026-12-31", "Dec 31", DueCategory::later},
        {"2027-01-02", "Jan 2, 2027", DueCategory::later},
    };
    for (const auto& c : cases) {
        const auto chip = DueChipModel::make(QString::fromLatin1(c.isoDate), wednesdayNoon(), usCalendar());
        ASSERT_TRUE(chip) << c.isoDate;
        EXPECT_EQ(chip->label, QString::fromLatin1(c.label)) << c.isoDate;
        EXPECT_EQ(chip->category, c.category) << c.isoDate;
        EXPECT_EQ(chip->showsWarning, c.category == DueCategory::overdue) << c.isoDate;
        EXPECT_EQ(chip->accessibleLabel(), QStringLiteral("Due: ") + QString::fromLatin1(c.label));
        // Today and overdue share the urgent tone, so the warning flag is what tells them apart.
        const DueTone& expected = c.category == DueCategory::later      ? Theme::dueLaterTone()
                                  : c.category == DueCategory::thisWeek ? Theme::dueSoonTone()
                                                                        : Theme::dueUrgentTone();
        EXPECT_EQ(chip->tone, expected) << c.isoDate;
    }
}

// The format is strict: 30 February, a month or day without its leading zero, and a date followed
// by a time are refused rather than corrected.
TEST(DueChipModel, UnparseableDatesShowNothing) {
    for (const char* text : {"", "tomorrow", "2026-02-30", "2026-3-1", "2026-03-11T00:00"})
        EXPECT_FALSE(DueChipModel::make(QString::fromLatin1(text), wednesdayNoon(), usCalendar())) << text;
}

TEST(DueDateChip, ReadsThePresentEachTimeAndHidesWhenUnparseable) {
    // The chip is given only a date, no calendar, so the default locale is set for the English
    // names expected below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    double now = wednesdayNoon();
    // The source refers to the local now, so adding to that variable later moves the chip's
    // present.
    Clock::setSourceForTesting([&now] { return now; });
    DueDateChip chip(QStringLiteral("2026-03-12"));
    ASSERT_TRUE(chip.model());
    EXPECT_EQ(chip.model()->label, QStringLiteral("Thu"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Due: Thu"));
    const QSize thursday = chip.sizeHint();
    EXPECT_GT(thursday.width(), 2 * DueChipModel::kHorizontalPadding);

    now += 2 * 86400; // Friday: the same date is now overdue, with its triangle.
    // Painting the chip is what brings it up to date here: grab() renders it at once, and the
    // model, name and size read afterwards belong to the new day.
    chip.grab();
    EXPECT_EQ(chip.model()->label, QStringLiteral("Yesterday"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Due: Yesterday"));
    EXPECT_GT(chip.sizeHint().width(), thursday.width());

    chip.setIsoDate(QStringLiteral("someday"));
    EXPECT_FALSE(chip.model());
    // Without a readable date the chip asks for no room in a layout and is hidden from screen
    // readers as well.
    EXPECT_EQ(chip.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(AccessibilityHidden::isHidden(&chip));
    Clock::setSourceForTesting({});
}

// Done wins over the second argument in drawing(). The accessible name states what a press will
// do, not the present state, so a done card reads "Mark as not done". For transition(), no value
// and Animation::instant() are different answers: the first comes whenever the first argument is
// true.
TEST(DoneCheckboxModel, DrawingNamesAndTransitions) {
    using D = DoneCheckboxModel::Drawing;
    EXPECT_EQ(DoneCheckboxModel::drawing(true, false), D::checkedDisc);
    EXPECT_EQ(DoneCheckboxModel::drawing(true, true), D::checkedDisc);
    EXPECT_EQ(DoneCheckboxModel::drawing(false, true), D::hoverRing);
    EXPECT_EQ(DoneCheckboxModel::drawing(false, false), D::empty);
    EXPECT_EQ(DoneCheckboxModel::accessibleName(false), QStringLiteral("Mark as done"));
    EXPECT_EQ(DoneCheckboxModel::accessibleName(true), QStringLiteral("Mark as not done"));
    EXPECT_EQ(DoneCheckboxModel::accessibleHint(), QStringLiteral("Toggles whether this card is marked done."));
    EXPECT_FALSE(DoneCheckboxModel::transition(true, false));
    EXPECT_FALSE(DoneCheckboxModel::transition(true, true));
    EXPECT_EQ(DoneCheckboxModel::transition(false, true), Animation::instant());
    EXPECT_EQ(DoneCheckboxModel::transition(false, false), Animation::easeInOut(0.15));
}

TEST(PriorityDotModel, MenuLabelsAndFills) {
    const auto items = PriorityDotModel::menuItems();
    // Stops the test here on a wrong count, before the items are indexed.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].title, QStringLiteral("High"));
    EXPECT_EQ(items[0].value, Priority::high);
    EXPECT_EQ(items[1].title, QStringLiteral("Medium"));
    EXPECT_EQ(items[2].title, QStringLiteral("Low"));
    EXPECT_EQ(items[3].title, QStringLiteral("None"));
    // "None" is a real menu entry whose value is no priority, set apart by a divider.
    EXPECT_EQ(items[3].value, std::nullopt);
    EXPECT_TRUE(items[3].dividerBefore);
    EXPECT_FALSE(items[2].dividerBefore);

    EXPECT_EQ(PriorityDotModel::accessibleLabel(std::nullopt), QStringLiteral("Set priority"));
    // The spoken label uses the short "Med", while the menu spells out "Medium".
    EXPECT_EQ(PriorityDotModel::accessibleLabel(Priority::medium), QStringLiteral("Priority: Med"));
    EXPECT_EQ(PriorityDotModel::accessibleLabel(Priority::high), QStringLiteral("Priority: High"));
    EXPECT_EQ(PriorityDotModel::fill(Priority::high), Theme::priorityHigh());
    EXPECT_EQ(PriorityDotModel::fill(Priority::low), Theme::priorityLow());
    EXPECT_FALSE(PriorityDotModel::fill(std::nullopt));
}

TEST(ColumnHeaderDot, EmeraldOnlyForDoneAndHiddenFromScreenReaders) {
    EXPECT_EQ(ColumnHeaderDot::color(ColumnType::done), Theme::emerald());
    for (ColumnType type : {ColumnType::identified, ColumnType::standard, ColumnType::review})
        EXPECT_EQ(ColumnHeaderDot::color(type), Theme::textTertiary());
    ColumnHeaderDot dot(ColumnType::done);
    EXPECT_EQ(dot.size(), QSize(7, 7));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&dot);
    ASSERT_NE(accessible, nullptr);
    // The dot still has an accessible interface; it is hidden by its invisible state, not by the
    // lack of one.
    EXPECT_TRUE(accessible->state().invisible);
}

} // namespace
