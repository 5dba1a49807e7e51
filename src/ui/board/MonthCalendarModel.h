#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// The month grid of the due-date picker, in calendar days: which month it
// opens on, the weekday header in the week's order, the cells (blanks, then
// the days of the month; nothing of the neighbouring months).
class MonthCalendarModel {
public:
    MonthCalendarModel(std::optional<QDate> selected, QDate today, Qt::DayOfWeek firstDayOfWeek,
                       const QLocale& locale = QLocale());

    const std::optional<QDate>& selected() const { return m_selected; }
    QDate today() const { return m_today; }
    // The first day of the month on screen.
    QDate displayedMonth() const { return m_displayedMonth; }
    // Moves the month on screen, and the keyboard's day with it (to the
    // month's last day where the month is shorter).
    void shiftMonth(int months);

    // The day the keys are on: the selected day, else today; the month on
    // screen follows it.
    QDate keyboardDay() const { return m_keyboardDay; }
    void moveKeyboardDay(int days);
    bool isKeyboardDay(QDate day) const { return day == m_keyboardDay; }

    // "March 2026" in the locale.
    QString monthTitle() const;
    // The one-letter weekday names, starting with the week's first day.
    QStringList orderedWeekdaySymbols() const;
    // Leading blanks (none), then every day of the displayed month.
    QList<std::optional<QDate>> gridCells() const;
    static QList<std::optional<QDate>> gridCells(QDate month, Qt::DayOfWeek firstDayOfWeek);

    bool isSelected(QDate day) const { return m_selected && *m_selected == day; }
    bool isToday(QDate day) const { return day == m_today; }
    // The long date a screen reader says for a day.
    QString accessibleName(QDate day) const;

private:
    std::optional<QDate> m_selected;
    QDate m_today;
    Qt::DayOfWeek m_firstDay;
    QLocale m_locale;
    QDate m_displayedMonth;
    QDate m_keyboardDay;
};

} // namespace vantle
