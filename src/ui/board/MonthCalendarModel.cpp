/*
 * Holds the calendar's date arithmetic: the month on show, the day the keys are on, and the cells
 * and names to draw. Month steps and day steps each move both dates together, and a step to an
 * invalid date changes nothing.
 */
#include "MonthCalendarModel.h"

namespace vantle {

// An invalid selected date counts as none, and the calendar then starts at today.
MonthCalendarModel::MonthCalendarModel(std::optional<QDate> selected, QDate today, Qt::DayOfWeek firstDayOfWeek,
                                       const QLocale& locale)
    : m_selected(selected && selected->isValid() ? selected : std::nullopt), m_today(today),
      m_firstDay(firstDayOfWeek), m_locale(locale) {
    const QDate anchor = m_selected.value_or(today);
    m_keyboardDay = anchor;
    m_displayedMonth = QDate(anchor.year(), anchor.month(), 1);
    if (!m_displayedMonth.isValid())
        m_displayedMonth = anchor;
}

void MonthCalendarModel::shiftMonth(int months) {
    const QDate shifted = m_displayedMonth.addMonths(months);
    if (!shifted.isValid())
        return;
    m_displayedMonth = shifted;
    // addMonths() keeps to the month's length: 31 January goes to the last day of February, and
    // the next step to the same day number in March, not back to 31.
    const QDate day = m_keyboardDay.addMonths(months);
    if (day.isValid())
        m_keyboardDay = day;
}

void MonthCalendarModel::moveKeyboardDay(int days) {
    const QDate day = m_keyboardDay.addDays(days);
    if (!day.isValid())
        return;
    m_keyboardDay = day;
    m_displayedMonth = QDate(day.year(), day.month(), 1);
}

QString MonthCalendarModel::monthTitle() const {
    return m_locale.toString(m_displayedMonth, QStringLiteral("MMMM yyyy"));
}

QStringList MonthCalendarModel::orderedWeekdaySymbols() const {
    QStringList symbols;
    for (int i = 0; i < 7; ++i) {
        // With Sunday (7) first, i = 0 gives 6 % 7 + 1 = 7 and i = 1 gives 7 % 7 + 1 = 1, Monday.
        const int day = (int(m_firstDay) - 1 + i) % 7 + 1; // Qt: Monday 1 … Sunday 7
        symbols << m_locale.standaloneDayName(day, QLocale::NarrowFormat);
    }
    return symbols;
}

QList<std::optional<QDate>> MonthCalendarModel::gridCells(QDate month, Qt::DayOfWeek firstDayOfWeek) {
    QList<std::optional<QDate>> cells;
    if (!month.isValid())
        return cells;
    const QDate first(month.year(), month.month(), 1);
    // Adding 7 keeps the remainder from going negative. A month that starts on Wednesday (3) in a
    // week from Sunday (7) gets (3 - 7 + 7) % 7 = 3 blanks. The last week is not filled up with
    // blanks.
    const int blanks = (first.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    for (int i = 0; i < blanks; ++i)
        cells << std::nullopt;
    for (int day = 0; day < first.daysInMonth(); ++day)
        cells << first.addDays(day);
    return cells;
}

QList<std::optional<QDate>> MonthCalendarModel::gridCells() const { return gridCells(m_displayedMonth, m_firstDay); }

QString MonthCalendarModel::accessibleName(QDate day) const { return m_locale.toString(day, QLocale::LongFormat); }

} // namespace vantle
