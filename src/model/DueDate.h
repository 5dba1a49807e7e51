#pragma once

#include "BoardEnums.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantle {

// The calendar the due-date functions see the present through: the time zone
// that decides which day it is, the locale of the labels (none gives the
// C locale's English names) and the first day of a week.
struct DueCalendar {
    QTimeZone timeZone;
    std::optional<QLocale> locale;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;

    // The user's calendar: the system time zone and the default locale.
    static DueCalendar current();
};

// A due day seen from a given moment.
enum class DueCategory { overdue, today, thisWeek, later };

// What the inspector's due-date button shows: a label and an urgency level
// from 0 (past) to 3 (six or more days away).
struct DueInfo {
    QString label;
    int level = 0;
};

// The calendar day of a due-date text: exactly "yyyy-MM-dd" with ASCII digits
// naming a real day; anything else gives nothing.
std::optional<QDate> parseDueDay(const QString& isoDate);
// The due-date text of a day ("yyyy-MM-dd").
QString dueDateString(QDate day);

// The start of the due day in the calendar's time zone, in seconds since 1970.
std::optional<double> parseDueDate(const QString& isoDate, const DueCalendar& calendar);

// `now` is in seconds since 1970.
std::optional<DueCategory> dueCategory(const QString& isoDate, double now, const DueCalendar& calendar);

// "Today", "Yesterday", "3d late", the weekday ("Fri") within this week,
// else the month and day ("Mar 5"), with the year when it is another year.
std::optional<QString> relativeDueLabel(const QString& isoDate, double now, const DueCalendar& calendar);

// The due-date button's label and level, for the user's calendar and the
// present moment of `Clock`.
std::optional<DueInfo> dueDateInfo(const std::optional<QString>& isoDate);
std::optional<DueInfo> dueDateInfo(const std::optional<QString>& isoDate, double now, const DueCalendar& calendar);

// The done flag of a card after it moves from a column of type `from` (none
// when unknown) into one of type `to`.
bool isDoneAfterMove(bool isDone, std::optional<ColumnType> from, ColumnType to);

} // namespace vantle
