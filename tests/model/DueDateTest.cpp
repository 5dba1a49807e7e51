/*
 * Pins down how a due date text turns into a category, a short label and an urgency level, and how
 * a move between columns changes a card's done flag. Most tests build a DueCalendar with its own
 * zone, locale and first weekday, take a moment from a wall-clock time in such a calendar, and
 * pass both in, so results don't depend on the machine. Only the calls without those arguments use
 * the clock and the user's settings. Day counts must follow calendar days in the given zone, not
 * spans of 24 hours.
 */
#include "model/DueDate.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The locale is always set explicitly here; tests that want the fallback clear it afterwards.
DueCalendar calendarIn(const char* zone, Qt::DayOfWeek firstDay, const char* locale = "en_US") {
    return DueCalendar{QTimeZone(zone), QLocale(QString::fromLatin1(locale)), firstDay};
}

// Seconds since 1970 of a wall-clock time in the calendar's zone.
double at(const DueCalendar& calendar, int y, int m, int d, int hour, int minute = 0) {
    // The named zone supplies the offset for that very date, so dates before and after a clock
    // change both convert correctly.
    return QDateTime(QDate(y, m, d), QTime(hour, minute), calendar.timeZone).toMSecsSinceEpoch() / 1000.0;
}

// Keeps a missing result apart from level 0, which stands for an overdue date.
std::optional<int> levelOf(const QString& isoDate, double now, const DueCalendar& calendar) {
    const auto info = dueDateInfo(isoDate, now, calendar);
    return info ? std::optional<int>(info->level) : std::nullopt;
}

} // namespace

// Today is Wednesday 2025-03-12 in a Sunday-first calendar.
TEST(DueDate, WednesdayInASundayFirstWeek) {
    const DueCalendar calendar = calendarIn("America/New_York", Qt::Sunday);
    const double now = at(calendar, 2025, 3, 12, 15, 30);
    // The week runs from Sunday the 9th to Saturday the 15th. A past day is overdue even inside
    // it, as the 9th shows, and the 16th is already later. Levels depend on the distance alone: 0
    // for past days, 1 up to two days ahead, 2 for three to five days, 3 from six days on. So the
    // 17th, five days ahead, has level 2 and the 18th has level 3.
    const struct {
        const char* due;
        DueCategory category;
        // The year is added only when it differs from the current one, and only for later dates; a
        // late date shows its day count instead.
        const char* label;
        int level;
        // Month and day without a year, so 2026-01-05 is Jan 5 here but Jan 5, 2026 in the label
        // above.
        const char* infoLabel;
    } cases[] = {
        {"2025-03-12", DueCategory::today, "Today", 1, "Mar 12"},
        {"2025-03-11", DueCategory::overdue, "Yesterday", 0, "Mar 11"},
        {"2025-03-09", DueCategory::overdue, "3d late", 0, "Mar 9"},
        {"2025-01-31", DueCategory::overdue, "40d late", 0, "Jan 31"},
        {"2025-03-14", DueCategory::thisWeek, "Fri", 1, "Mar 14"},
        {"2025-03-15", DueCategory::thisWeek, "Sat", 2, "Mar 15"},
        {"2025-03-16", DueCategory::later, "Mar 16", 2, "Mar 16"},
        {"2025-03-17", DueCategory::later, "Mar 17", 2, "Mar 17"},
        {"2025-03-18", DueCategory::later, "Mar 18", 3, "Mar 18"},
        {"2025-12-31", DueCategory::later, "Dec 31", 3, "Dec 31"},
        {"2026-01-05", DueCategory::later, "Jan 5, 2026", 3, "Jan 5"},
        {"2024-12-31", DueCategory::overdue, "71d late", 0, "Dec 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.due);
        EXPECT_EQ(dueCategory(c.due, now, calendar), c.category);
        EXPECT_EQ(relativeDueLabel(c.due, now, calendar), c.label);
        const auto info = dueDateInfo(QString(c.due), now, calendar);
        // Ends the test before the empty result would be dereferenced.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->level, c.level);
        EXPECT_EQ(info->label, c.infoLabel);
    }
}

TEST(DueDate, WeekStartDecidesWhetherSundayIsThisWeek) {
    const DueCalendar sundayFirst = calendarIn("Europe/Berlin", Qt::Sunday);
    const DueCalendar mondayFirst = calendarIn("Europe/Berlin", Qt::Monday);
    // Saturday the 15th closes the Sunday-first week, while the Monday-first week still runs
    // through the 16th.
    const double saturday = at(sundayFirst, 2025, 3, 15, 18);
    EXPECT_EQ(dueCategory("2025-03-16", saturday, sundayFirst), DueCategory::later);
    EXPECT_EQ(relativeDueLabel("2025-03-16", saturday, sundayFirst), "Mar 16");
    EXPECT_EQ(dueCategory("2025-03-16", saturday, mondayFirst), DueCategory::thisWeek);
    EXPECT_EQ(relativeDueLabel("2025-03-16", saturday, mondayFirst), "Sun");
    // On a Sunday the Monday-first week still has that Sunday only.
    const double sunday = at(mondayFirst, 2025, 3, 16, 9);
    EXPECT_EQ(dueCategory("2025-03-17", sunday, mondayFirst), DueCategory::later);
    EXPECT_EQ(dueCategory("2025-03-17", sunday, sundayFirst), DueCategory::thisWeek);
}

TEST(DueDate, DayCountsGoByCalendarDaysAcrossDaylightSavingChanges) {
    // New York springs forward on 2025-03-09: that day has 23 hours.
    const DueCalendar newYork = calendarIn("America/New_York", Qt::Sunday);
    // The 9th began 23.5 hours earlier and the 8th 47.5 hours earlier. Dividing by 24 and cutting
    // off would give 0 and 1 days instead of the expected 1 and 2.
    const double justAfterMidnight = at(newYork, 2025, 3, 10, 0, 30);
    EXPECT_EQ(relativeDueLabel("2025-03-09", justAfterMidnight, newYork), "Yesterday");
    EXPECT_EQ(relativeDueLabel("2025-03-08", justAfterMidnight, newYork), "2d late");
    EXPECT_EQ(dueCategory("2025-03-10", justAfterMidnight, newYork), DueCategory::today);

    // Berlin springs forward on 2024-03-31; six calendar days ahead are less
    // than six times 24 hours.
    const DueCalendar berlin = calendarIn("Europe/Berlin", Qt::Monday, "en_GB");
    // From midnight on 30 March to midnight on 5 April is 143 hours. Divided by 24 and cut off
    // that is 5 days, which would give level 2; the six calendar days give 3.
    const double lateSaturday = at(berlin, 2024, 3, 30, 23, 30);
    EXPECT_EQ(levelOf("2024-04-05", lateSaturday, berlin), 3);
    EXPECT_EQ(levelOf("2024-04-04", lateSaturday, berlin), 2);
    EXPECT_EQ(levelOf("2024-04-01", lateSaturday, berlin), 1);
    EXPECT_EQ(levelOf("2024-03-30", lateSaturday, berlin), 1);
    EXPECT_EQ(levelOf("2024-03-29", lateSaturday, berlin), 0);
    EXPECT_EQ(dueDateInfo(QString("2024-04-05"), lateSaturday, berlin)->label, "5 Apr");

    // And falls back on 2024-10-27, a day of 25 hours.
    const double justAfterFallBack = at(berlin, 2024, 10, 28, 0, 15);
    EXPECT_EQ(relativeDueLabel("2024-10-27", justAfterFallBack, berlin), "Yesterday");
    // Only 15 minutes ahead, yet the label is the weekday name; there is no special word for the
    // next day.
    EXPECT_EQ(relativeDueLabel("2024-10-27", at(berlin, 2024, 10, 26, 23, 45), berlin), "Sun");
    // Just as close, but Monday opens a new week in this calendar, so it is later.
    EXPECT_EQ(dueCategory("2024-10-28", at(berlin, 2024, 10, 27, 23, 45), berlin), DueCategory::later);

    // The due day starts at its own midnight, whatever the offset that day.
    EXPECT_EQ(parseDueDate("2025-03-09", newYork), at(newYork, 2025, 3, 9, 0));
    EXPECT_EQ(*parseDueDate("2025-03-10", newYork) - *parseDueDate("2025-03-09", newYork), 23 * 3600.0);
}

TEST(DueDate, TheSameMomentIsADifferentDayInAnotherZone) {
    const DueCalendar tokyo = calendarIn("Asia/Tokyo", Qt::Sunday);
    const DueCalendar newYork = calendarIn("America/New_York", Qt::Sunday);
    // 20:00 in New York is midnight UTC and 09:00 on the 13th in Tokyo.
    const double moment = at(newYork, 2025, 3, 12, 20); // already Thursday in Tokyo
    EXPECT_EQ(relativeDueLabel("2025-03-12", moment, newYork), "Today");
    EXPECT_EQ(relativeDueLabel("2025-03-12", moment, tokyo), "Yesterday");
}

TEST(DueDate, LabelsFollowTheCalendarsLocale) {
    const double now = at(calendarIn("Europe/Berlin", Qt::Monday), 2025, 3, 12, 12);
    const DueCalendar german = calendarIn("Europe/Berlin", Qt::Monday, "de_DE");
    const QLocale de("de_DE");
    // The expected name comes from Qt itself, so the test doesn't depend on how its locale data
    // spells the short form.
    EXPECT_EQ(relativeDueLabel("2025-03-14", now, german), de.dayName(Qt::Friday, QLocale::ShortFormat));
    EXPECT_NE(relativeDueLabel("2025-03-14", now, german), "Fri");

    // Without a locale the labels fall back to the C locale's English names.
    DueCalendar noLocale = german;
    noLocale.locale.reset();
    EXPECT_EQ(relativeDueLabel("2025-03-14", now, noLocale), "Fri");
    EXPECT_EQ(relativeDueLabel("2026-02-01", now, noLocale), "Feb 1, 2026");

    // The chip's month-day pattern is fixed; the inspector's label takes the
    // locale's order.
    const DueCalendar british = calendarIn("Europe/London", Qt::Monday, "en_GB");
    // The en_GB locale would put the day first, as the table below shows for the other label.
    EXPECT_EQ(relativeDueLabel("2025-04-02", now, british), "Apr 2");
    // The locale's own month-day arrangement, with its punctuation.
    const struct {
        const char* locale;
        const char* label;
    } labels[] = {{"en_GB", "2 Apr"}, {"en_US", "Apr 2"}, {"de_DE", "2. Apr."}, {"ja_JP", "4月2日"}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.locale);
        const DueCalendar calendar = calendarIn("Europe/London", Qt::Monday, l.locale);
        // The expected texts hold non-ASCII characters, so they are decoded as UTF-8.
        EXPECT_EQ(dueDateInfo(QString("2025-04-02"), now, calendar)->label, QString::fromUtf8(l.label));
    }
    // Without a locale this label also falls back to English, month first.
    EXPECT_EQ(dueDateInfo(QString("2025-12-24"), now, noLocale)->label, "Dec 24");
}

TEST(DueDate, TextsThatDoNotParseGiveNothingEverywhere) {
    const DueCalendar calendar = calendarIn("Europe/Berlin", Qt::Monday);
    const double now = at(calendar, 2025, 3, 12, 12);
    // Only ten ASCII characters in the form yyyy-MM-dd that name a real day are accepted. Several
    // entries have the right length on purpose: the signed year could pass a lenient number
    // conversion, and the last two use en dashes and full-width digits.
    for (const QString text : {"2025/03/12", "12/03/2025", "2025-3-12", "2025-03-1", "2025-02-30", "2025-13-01",
                               "2025-00-10", "", " 2025-03-12", "2025-03-12 ", "2025-03-12T00:00", "abcd-ef-gh",
                               "+202-03-12", "2025-0x-12", "2025\u201303\u201312", "\uFF12\uFF10\uFF12\uFF15-03-12"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(parseDueDay(text));
        EXPECT_FALSE(parseDueDate(text, calendar));
        // The optional itself is tested here, so this asks whether there is a category, not which
        // one.
        EXPECT_FALSE(dueCategory(text, now, calendar));
        EXPECT_FALSE(relativeDueLabel(text, now, calendar));
        EXPECT_FALSE(dueDateInfo(text, now, calendar));
    }
    EXPECT_FALSE(dueDateInfo(std::nullopt, now, calendar));
    EXPECT_FALSE(dueDateInfo(std::nullopt));
    // A leap day is accepted in a leap year.
    EXPECT_EQ(parseDueDay("2024-02-29"), QDate(2024, 2, 29));
    // Month and day are padded with zeros, which parsing requires: 2025-3-12 is refused above.
    EXPECT_EQ(dueDateString(QDate(2025, 3, 5)), "2025-03-05");
}

TEST(DueDate, InfoWithoutArgumentsUsesTheClockAndTheUsersCalendar) {
    // Noon in the system's own zone, because the call without arguments uses the user's calendar.
    // It also keeps the moment well away from a change of day.
    const double pinned = QDateTime(QDate(2020, 6, 10), QTime(12, 0)).toMSecsSinceEpoch() / 1000.0;
    Clock::setSourceForTesting([pinned] { return pinned; });
    const QDate today = QDateTime::fromMSecsSinceEpoch(qint64(pinned * 1000)).date();
    EXPECT_EQ(dueDateInfo(dueDateString(today))->level, 1);
    EXPECT_EQ(dueDateInfo(dueDateString(today.addDays(-1)))->level, 0);
    EXPECT_EQ(dueDateInfo(dueDateString(today.addDays(4)))->level, 2);
    EXPECT_EQ(dueDateInfo(dueDateString(today.addDays(6)))->level, 3);
    // There is no fixture to restore the clock, so the test does it itself; a failed EXPECT
    // carries on and still reaches this line.
    Clock::setSourceForTesting({});
}

TEST(DueDate, DoneFlagAfterAMove) {
    using CT = ColumnType;
    // Entering the done column from elsewhere sets the flag, and leaving it clears the flag. Other
    // moves keep it, including done to done, where a false flag stays false. A missing source
    // column counts as not done, so arriving in done sets the flag and arriving in review leaves
    // it as it was.
    const struct {
        bool isDone;
        std::optional<ColumnType> from;
        ColumnType to;
        bool expected;
    } cases[] = {
        {false, std::nullopt, CT::done, true},     {true, std::nullopt, CT::done, true},
        {false, std::nullopt, CT::standard, false}, {true, std::nullopt, CT::review, true},
        {false, CT::done, CT::done, false},        {true, CT::done, CT::done, true},
        {true, CT::review, CT::standard, true},    {false, CT::identified, CT::standard, false},
        {false, CT::standard, CT::done, true},     {false, CT::identified, CT::done, true},
        {true, CT::done, CT::standard, false},     {true, CT::done, CT::identified, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDoneAfterMove(c.isDone, c.from, c.to), c.expected)
            << c.isDone << " " << (c.from ? toString(*c.from).toStdString() : "none") << " -> "
            << toString(c.to).toStdString();
    }
}
