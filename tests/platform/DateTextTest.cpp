/*
 * Checks how a moment, given in seconds since 1970, is put into relative words and into a short
 * date with time. The reference moment, locale and zone are passed in, so results don't hang on
 * the machine's clock or settings. Both tests start from one fixed moment and compare whole
 * strings.
 */
#include "platform/DateText.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {
// 2026-03-05 14:07:00 UTC.
constexpr double kMarch5 = 1772719620;
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kFrench(QLocale::French, QLocale::France);
} // namespace

TEST(DateText, RelativeTimeInTheLargestWholeUnitAndTheLocalesWords) {
    const double now = kMarch5;
    struct Case {
        double when;
        const char* english;
        const char* german;
    };
    // The rest below the chosen unit is dropped: 172810 seconds ago reads as 2 days, 400 days as 1
    // year. A moment after now takes the future form.
    const Case cases[] = {
        {now, "now", "jetzt"},
        {now - 0.4, "now", "jetzt"},
        {now - 1, "1 second ago", "vor 1 Sekunde"},
        {now - 300, "5 minutes ago", "vor 5 Minuten"},
        {now - 3600, "1 hour ago", "vor 1 Stunde"},
        {now - 2 * 86400 - 10, "2 days ago", "vor 2 Tagen"},
        {now - 400 * 86400, "1 year ago", "vor 1 Jahr"},
        {now + 7200, "in 2 hours", "in 2 Stunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(DateText::relative(c.when, now, kEnglish), QString::fromUtf8(c.english));
        EXPECT_EQ(DateText::relative(c.when, now, kGerman), QString::fromUtf8(c.german));
    }
    QString french = DateText::relative(now - 300, now, kFrench);
    // French may use a no-break space or a narrow one; both become plain blanks for the
    // comparison.
    french.replace(QChar(0x00a0), u' ').replace(QChar(0x202f), u' ');
    EXPECT_EQ(french, "il y a 5 minutes");
    // The "C" locale of a bare environment still reads as words.
    EXPECT_EQ(DateText::relative(now - 300, now, QLocale::c()), "5 minutes ago");
}

TEST(DateText, AbbreviatedDateAndShortTimeInTheLocaleAndZone) {
    const QTimeZone utc = QTimeZone::utc();
    QString english = DateText::abbreviatedDateShortTime(kMarch5, kEnglish, utc);
    // Locale data differ in the space before PM; the words are what matter.
    english.replace(QChar(0x202f), u' ');
    EXPECT_EQ(english, "Mar 5, 2026, 2:07 PM");
    EXPECT_EQ(DateText::abbreviatedDateShortTime(kMarch5, kGerman, QTimeZone("Europe/Berlin")),
              "05.03.2026, 15:07");
    // On this day New York is at UTC-5, so 14:07 reads 09:07.
    EXPECT_EQ(DateText::abbreviatedDateShortTime(kMarch5, kGerman, QTimeZone("America/New_York")),
              "05.03.2026, 09:07");
}
