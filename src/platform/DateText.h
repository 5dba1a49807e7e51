#pragma once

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

    // `when` told relative to `now` in the largest whole unit, from seconds
    // to years: "5 minutes ago", "in 2 hours", "now" in English, "vor 5
    // Minuten" in German.
    static QString relative(double when, double now, const QLocale& locale = QLocale());
};

} // namespace vantle
