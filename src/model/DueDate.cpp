/*
 * Interprets due dates kept as text and decides how a move between columns affects a card's done
 * flag. The text is parsed to a calendar day and compared with the day that contains the given
 * moment, so categories, labels and levels depend on whole days and not on hours. A text that does
 * not parse gives an empty optional, which each public function passes on. Most functions take the
 * moment and the calendar as arguments; the short form of dueDateInfo fills in the present ones.
 */
#include "DueDate.h"

#include "platform/Clock.h"
#include "platform/DateText.h"

#include <QDateTime>

#include <cmath>

namespace vantle {

namespace {

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The day that contains `now` in the time zone; the local zone when the
// calendar carries none.
QDate dayContaining(double now, const QTimeZone& zone) {
    // Rounds down, not toward zero, so moments before 1970 fall on the right day: -0.0005 seconds
    // becomes -1 ms, still 31 December 1969 in UTC, where truncation would give 0 and the next
    // day.
    const auto msecs = static_cast<qint64>(std::floor(now * 1000.0));
    if (zone.isValid())
        return QDateTime::fromMSecsSinceEpoch(msecs, zone).date();
    return QDateTime::fromMSecsSinceEpoch(msecs).date();
}

QLocale labelLocale(const DueCalendar& calendar) { return calendar.locale.value_or(QLocale::c()); }

// Both days of a due date as seen from `now`: the due day and today.
struct DueDays {
    QDate due;
    QDate today;
};

std::optional<DueDays> dueDays(const QString& isoDate, double now, const DueCalendar& calendar) {
    const auto due = parseDueDay(isoDate);
    if (!due)
        return std::nullopt;
    return DueDays{*due, dayContaining(now, calendar.timeZone)};
}

// Past days and today are settled first, so the week test sees only days after today. A day
// earlier in the current week is therefore overdue, not thisWeek.
DueCategory categoryOf(const DueDays& days, Qt::DayOfWeek firstDayOfWeek) {
    if (days.due < days.today)
        return DueCategory::overdue;
    if (days.due == days.today)
        return DueCategory::today;
    // The week containing today runs from its first weekday up to, not
    // including, the same weekday seven days later.
    const int intoWeek = (days.today.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    // On a Wednesday (3) with Monday (1) first, intoWeek is (3 - 1 + 7) % 7 = 2 and the week ends
    // 5 days on, at the next Monday: Sunday is still thisWeek, Monday is later. Adding 7 keeps the
    // remainder from going negative when the first day is Sunday (7).
    const QDate weekEnd = days.today.addDays(7 - intoWeek);
    return days.due < weekEnd ? DueCategory::thisWeek : DueCategory::later;
}

} // namespace

DueCalendar DueCalendar::current() {
    const QLocale locale;
    return DueCalendar{QTimeZone::systemTimeZone(), locale, locale.firstDayOfWeek()};
}

std::optional<QDate> parseDueDay(const QString& isoDate) {
    // The length is tested first, which keeps the at() calls within the text.
    if (isoDate.size() != 10 || isoDate.at(4) != u'-' || isoDate.at(7) != u'-')
        return std::nullopt;
    for (qsizetype i = 0; i < isoDate.size(); ++i) {
        if (i != 4 && i != 7 && !isAsciiDigit(isoDate.at(i)))
            return std::nullopt;
    }
    // The parts are known to be digits here, so toInt cannot fail. QDate then rejects days that do
    // not exist, such as 2023-02-29.
    const QDate day(QStringView(isoDate).mid(0, 4).toInt(), QStringView(isoDate).mid(5, 2).toInt(),
                    QStringView(isoDate).mid(8, 2).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// The C locale writes ASCII digits whatever the user's locale, which parseDueDay requires.
QString dueDateString(QDate day) { return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd")); }

std::optional<double> parseDueDate(const QString& isoDate, const DueCalendar& calendar) {
    const auto day = parseDueDay(isoDate);
    if (!day)
        return std::nullopt;
    // startOfDay gives the first moment that exists on that day, which is not 00:00 in zones where
    // a clock change skips midnight.
    const QDateTime start = calendar.timeZone.isValid() ? day->startOfDay(calendar.timeZone) : day->startOfDay();
    if (!start.isValid())
        return std::nullopt;
    return double(start.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<DueCategory> dueCategory(const QString& isoDate, double now, const DueCalendar& calendar) {
    const auto days = dueDays(isoDate, now, calendar);
    if (!days)
        return std::nullopt;
    return categoryOf(*days, calendar.firstDayOfWeek);
}

std::optional<QString> relativeDueLabel(const QString& isoDate, double now, const DueCalendar& calendar) {
    const auto days = dueDays(isoDate, now, calendar);
    if (!days)
        return std::nullopt;
    const QLocale locale = labelLocale(calendar);
    switch (categoryOf(*days, calendar.firstDayOfWeek)) {
    case DueCategory::today:
        return QStringLiteral("Today");
    case DueCategory::overdue: {
        const qint64 late = days->due.daysTo(days->today);
        return late == 1 ? QStringLiteral("Yesterday") : QStringLiteral("%1d late").arg(late);
    }
    case DueCategory::thisWeek:
        return locale.dayName(days->due.dayOfWeek(), QLocale::ShortFormat);
    case DueCategory::later:
        // A fixed pattern; only the month names follow the locale.
        if (days->due.year() == days->today.year())
            return locale.toString(days->due, QStringLiteral("MMM d"));
        return locale.toString(days->due, QStringLiteral("MMM d, yyyy"));
    }
    // Not reached for any DueCategory value, since each case above returns.
    return std::nullopt;
}

std::optional<DueInfo> dueDateInfo(const std::optional<QString>& isoDate) {
    return dueDateInfo(isoDate, Clock::now(), DueCalendar::current());
}

std::optional<DueInfo> dueDateInfo(const std::optional<QString>& isoDate, double now, const DueCalendar& calendar) {
    if (!isoDate)
        return std::nullopt;
    const auto days = dueDays(*isoDate, now, calendar);
    if (!days)
        return std::nullopt;
    const qint64 ahead = days->today.daysTo(days->due);
    // Counted in days from today: -1 gives level 0, 0 to 2 give 1, 3 to 5 give 2, and 6 or more
    // give 3.
    const int level = ahead < 0 ? 0 : ahead <= 2 ? 1 : ahead <= 5 ? 2 : 3;
    const QLocale locale = labelLocale(calendar);
    return DueInfo{DateText::monthDay(days->due, locale), level};
}

// The flag changes only when the move crosses the border of a done column: entering sets it,
// leaving clears it. Between two columns on the same side it stays, so an undone card moved from
// one done column to another remains undone. With an unknown origin, entering done still sets the
// flag, but any other target keeps it, because leaving done cannot be established.
bool isDoneAfterMove(bool isDone, std::optional<ColumnType> from, ColumnType to) {
    const bool entersDone = to == ColumnType::done;
    if (!from)
        return entersDone ? true : isDone;
    const bool leavesDone = *from == ColumnType::done;
    if (leavesDone == entersDone)
        return isDone;
    return entersDone;
}

} // namespace vantle
