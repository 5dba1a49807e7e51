#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vantle {

// Dates and distances in time as the screens show them, worded by the
// locale's own data (ICU, which the platform's formatters use too). Tests
// pin the locale and the time zone.
class DateText {
public:
    // The abbreviated date and the shortened time: "Mar 5, 2026, 2:07 PM" in
    // English, "05.03.2026, 14:07" in German.
    static QString abbreviatedDateShortTime(double secondsSince1970, const QLocale& locale = QLocale(),
                                            const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The full words, or the locale's abbreviated ones ("5 min. ago").
    enum class Width { full, abbreviated };

    // `when` told relative to `now` in the largest whole unit (never rounded
    // up), from seconds to years: "5 minutes ago", "in 2 hours", "now" in
    // English, "vor 5 Minuten" in German.
    static QString relative(double when, double now, const QLocale& locale = QLocale(),
                            Width width = Width::full);
    // The locale's word for this moment: "now", "jetzt".
    static QString now(const QLocale& locale = QLocale());

    // The abbreviated month and the day, arranged as the locale does it:
    // "Dec 24" in American English, "24. Dez." in German.
    static QString monthDay(const QDate& date, const QLocale& locale = QLocale());
};

} // namespace vantle
