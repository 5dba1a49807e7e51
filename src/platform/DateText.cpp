/*
 * Words dates and time distances through ICU's C interface. Each method opens a formatter for the
 * locale, has formatted() run it into a fixed buffer, and closes it before returning. Where a date
 * formatter cannot be opened, Qt's own locale formatting steps in; relative() has no such
 * substitute and gives an empty string.
 */
#include "DateText.h"

#include <QDateTime>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ureldatefmt.h>

#include <array>
#include <cmath>

namespace vantle {

namespace {

// The locale's ICU name; the "C" locale reads as plain English.
QByteArray icuLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    return locale.name().toLatin1();
}

// Runs one ICU call that fills a UTF-16 buffer and returns the length. A text longer than 256
// units makes ICU report an overflow error, so it comes back as a null string rather than cut
// short.
template <typename Format> QString formatted(Format&& format) {
    std::array<UChar, 256> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = format(buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString(reinterpret_cast<const QChar*>(buffer.data()), std::min<int32_t>(length, buffer.size()));
}

} // namespace

QString DateText::abbreviatedDateShortTime(double secondsSince1970, const QLocale& locale,
                                           const QTimeZone& zone) {
    // An invalid zone is formatted as UTC.
    const QString zoneId = QString::fromLatin1(zone.isValid() ? zone.id() : QByteArrayLiteral("UTC"));
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style first and the date style second. Lengths are passed explicitly.
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_MEDIUM, icuLocale(locale).constData(),
                                    reinterpret_cast<const UChar*>(zoneId.utf16()), int32_t(zoneId.size()),
                                    nullptr, 0, &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return locale.toString(QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0), zone),
                               QLocale::ShortFormat);
    }
    // ICU dates are milliseconds since 1970, hence the factor of 1000.
    const QString text = formatted([&](UChar* out, int32_t capacity, UErrorCode* error) {
        return udat_format(format, secondsSince1970 * 1000.0, out, capacity, nullptr, error);
    });
    udat_close(format);
    return text;
}

// Works in two steps: the generator turns the wanted fields into the locale's own pattern, then a
// formatter is opened with that pattern. If the first step fails, the pattern stays empty, no
// formatter is opened and the Qt text is returned.
QString DateText::monthDay(const QDate& date, const QLocale& locale) {
    const QByteArray name = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(name.constData(), &status);
    // A skeleton only names the fields, an abbreviated month and a day; their order and
    // punctuation come from the locale.
    const QString skeleton = QStringLiteral("MMMd");
    const QString pattern = formatted([&](UChar* out, int32_t capacity, UErrorCode* error) {
        if (U_FAILURE(status) || !generator)
            return int32_t(0);
        return udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.utf16()),
                                     int32_t(skeleton.size()), out, capacity, error);
    });
    if (generator)
        udatpg_close(generator);
    const QString utc = QStringLiteral("UTC");
    // ICU calls do nothing when handed a status that already holds an error, so the generator's
    // result must not carry over.
    status = U_ZERO_ERROR;
    UDateFormat* format =
        pattern.isEmpty() ? nullptr
                          : udat_open(UDAT_PATTERN, UDAT_PATTERN, name.constData(),
                                      reinterpret_cast<const UChar*>(utc.utf16()), int32_t(utc.size()),
                                      reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()),
                                      &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            udat_close(format);
        return locale.toString(date, QStringLiteral("MMM d"));
    }
    // Noon UTC of the day, formatted in UTC: the same calendar day.
    const double noon = double(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    const QString text = formatted([&](UChar* out, int32_t capacity, UErrorCode* error) {
        return udat_format(format, noon, out, capacity, nullptr, error);
    });
    udat_close(format);
    return text;
}

QString DateText::now(const QLocale& locale) {
    // Two equal moments have no whole unit between them, which leads relative() to its word for
    // the present.
    return relative(0, 0, locale);
}

QString DateText::relative(double when, double now, const QLocale& locale, Width width) {
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* format =
        ureldatefmt_open(icuLocale(locale).constData(), nullptr,
                         width == Width::full ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
                         UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status) || !format) {
        if (format)
            ureldatefmt_close(format);
        return {};
    }
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Largest first, as the loop stops at the first unit that fits. A year counts as 365 days and
    // a month as 30, so 364 days reads as 12 months.
    static constexpr std::array<Unit, 7> units{{{31536000, UDAT_REL_UNIT_YEAR},
                                                {2592000, UDAT_REL_UNIT_MONTH},
                                                {604800, UDAT_REL_UNIT_WEEK},
                                                {86400, UDAT_REL_UNIT_DAY},
                                                {3600, UDAT_REL_UNIT_HOUR},
                                                {60, UDAT_REL_UNIT_MINUTE},
                                                {1, UDAT_REL_UNIT_SECOND}}};
    const double delta = when - now;
    QString text;
    for (const Unit& unit : units) {
        // The size is floored before the sign is put back, so past and future round alike: 119
        // seconds either way is 1 minute, and 5400 seconds is 1 hour.
        const double count = std::floor(std::abs(delta) / unit.seconds);
        if (count < 1)
            continue;
        text = formatted([&](UChar* out, int32_t capacity, UErrorCode* error) {
            // A negative count means the past: a delta of -300 gives -5 minutes, "5 minutes ago".
            return ureldatefmt_formatNumeric(format, delta < 0 ? -count : count, unit.unit, out, capacity,
                                             error);
        });
        break;
    }
    if (text.isNull()) {
        // Under a second apart: the locale's word for this moment.
        text = formatted([&](UChar* out, int32_t capacity, UErrorCode* error) {
            // Unlike the numeric call above, this one may use a word in place of a number, so an
            // offset of 0 reads "now" and not "in 0 seconds".
            return ureldatefmt_format(format, 0, UDAT_REL_UNIT_SECOND, out, capacity, error);
        });
    }
    ureldatefmt_close(format);
    return text;
}

} // namespace vantle
