// Error texts read from a service's answer: one line, no markup, the status
// beside a page's title.

#include "platform/ServiceErrorText.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// A reverse proxy's error page, as the program met it in front of the scan
// service: a style block, a title and a body with the same words.
const char* const kProxyPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>502 Bad Gateway</title>
<style>
  body { font-family: sans-serif; margin: 4em; }
  h1 { color: #c00; }
</style>
</head>
<body>
<h1>Bad Gateway</h1>
<p>The proxy server received an invalid response from an upstream server.</p>
</body>
</html>
)";

} // namespace

// The cases show the order of choice. A page gives its title, then the first line of visible text
// if the title is missing or blank, then the status alone. A plain message keeps its words and
// gets no status, even when one is passed. Entities are decoded, and runs of white space shrink to
// one blank.
TEST(ServiceErrorText, PagesBecomeOneLineAndMessagesKeepTheirWords) {
    const struct {
        const char* name;
        QString body;
        // Added to a page's text as "(HTTP n)" unless the title already has that number: 502 is
        // left off "502 Bad Gateway", but 403 is added to a title whose number is 1020. Zero means
        // there was no HTTP status, and nothing is added.
        int status;
        QString expected;
    } cases[] = {
        {"proxy page: its title, which names the status", QString::fromUtf8(kProxyPage), 502, "502 Bad Gateway"},
        {"title without the status", "<html><head><title>Service  Unavailable\n</title></head></html>", 503,
         "Service Unavailable (HTTP 503)"},
        {"a number in the title that is not the status", "<html><title>Error 1020 &ndash; Access denied</title></html>",
         403, "Error 1020 \u2013 Access denied (HTTP 403)"},
        {"no title: the first line of visible text",
         "<html><head><style>p{}</style><script>var x = '<b>';</script></head>"
         "<body><!-- note --><div>\n  </div><h1>Upstream &amp; co. timed out</h1><p>Later</p></body></html>",
         504, "Upstream & co. timed out (HTTP 504)"},
        {"an empty title gives way to the text", "<html><title> </title><body><p>Down for &#8220;maintenance&#x201D;</p>",
         503, "Down for \u201cmaintenance\u201d (HTTP 503)"},
        {"a page without any text: the status alone", "<!DOCTYPE html><html><body><br/></body></html>", 500,
         "HTTP 500"},
        {"XML error document", "<?xml version=\"1.0\"?>\n<Error>\n<Code>AccessDenied</Code>\n</Error>", 403,
         "AccessDenied (HTTP 403)"},
        {"a page without an HTTP status", "<html><title>Offline</title></html>", 0, "Offline"},
        {"plain message as it stands", "Granola is down", 500, "Granola is down"},
        {"lines and runs of white space become blanks", "  Traceback (most recent call last):\n  File \"x\"\r\n\tboom  ",
         500, "Traceback (most recent call last): File \"x\" boom"},
        {"no-break space and line separator too", "a\u00a0\u00a0b\u2028c", 500, "a b c"},
        {"control characters go", QStringLiteral("bad\u0007\u001b[31m news"), 500, "bad [31m news"},
        {"a message that only mentions a tag is no page", "<unknown> value", 400, "<unknown> value"},
        {"empty stays empty", "", 503, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = ServiceErrorText::oneLine(c.body, c.status);
        EXPECT_EQ(line, c.expected);
        // Checked apart from the expected text, so the rule of one line holds even if a new case
        // is written with a line break in it.
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    }
}

TEST(ServiceErrorText, LongTextsEndInAnEllipsisWithinTheLimit) {
    // 500 characters, which must stay well above the limit, or nothing is cut and the ellipsis
    // checks fail.
    const QString words = QStringLiteral("word ").repeated(100);
    const QString plain = ServiceErrorText::oneLine(words, 500);
    // The ellipsis counts towards the limit and doesn't come on top of it.
    EXPECT_EQ(text::graphemeCount(plain), ServiceErrorText::kMaxCharacters);
    EXPECT_TRUE(plain.endsWith(QStringLiteral("\u2026")));
    EXPECT_TRUE(plain.startsWith(QStringLiteral("word word")));

    // The status note is kept whole; the title gives way.
    const QString page = QStringLiteral("<html><title>") + words + QStringLiteral("</title></html>");
    const QString titled = ServiceErrorText::oneLine(page, 502);
    EXPECT_EQ(text::graphemeCount(titled), ServiceErrorText::kMaxCharacters);
    // The ellipsis and the note take 12 characters together, so the title keeps the limit less 12.
    // Cutting the finished line instead would lose the status.
    EXPECT_TRUE(titled.endsWith(QStringLiteral("\u2026 (HTTP 502)")));

    // Characters, not UTF-16 units: an emoji family is one.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    // One family is three emoji of two units each and two joiners, 8 units in all, so the input
    // has 2400 units but 300 characters. A cut counted in units would leave far fewer characters
    // than the limit and could split a family. The 300 must not fall below the limit if that is
    // raised.
    const QString wide = ServiceErrorText::oneLine(family.repeated(300), 500);
    EXPECT_EQ(text::graphemeCount(wide), ServiceErrorText::kMaxCharacters);
}
