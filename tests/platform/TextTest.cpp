/*
 * Checks the text helpers for trimming, counting, comparing and decoding, and the form of new
 * identifiers. The cases sit where a simpler method would go wrong: white space beyond ASCII,
 * characters made of several code units, and bytes that aren't valid UTF-8. The calls share no
 * state, so the tests can run in any order.
 */
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vantle;

TEST(Text, TrimsTheWhitespaceAndNewlineSet) {
    const QString nbsp = QString(QChar(0x00A0));
    const QString lineSep = QString(QChar(0x2028));
    EXPECT_EQ(text::trimmed(" \t" + nbsp + "a b" + lineSep + "\n"), "a b");
    EXPECT_EQ(text::trimmed(QString(QChar(0x200B)) + "a"), QString(QChar(0x200B)) + "a"); // zero-width space is not Zs
    // Here the line break stays and only the blank goes, unlike with trimmed().
    EXPECT_EQ(text::trimmedWhitespace(" a\n"), "a\n");
    // Only blanks and tabs go; a no-break space or a line break at an end stays.
    EXPECT_EQ(text::trimmedSpacesAndTabs(QString(" \t" + nbsp + "a\n \t")), nbsp + "a\n");
    EXPECT_EQ(text::trimmedSpacesAndTabs(QStringView(u" \t \t")), QStringView());
    EXPECT_EQ(text::trimmedSpacesAndTabs(QStringView(u"\ta b ")).toString(), "a b");
    EXPECT_EQ(text::splitOnWhitespace("  Road   map\tQ3 "), (QStringList{"Road", "map", "Q3"}));
    // Runs of white space make no empty parts, so text of nothing else gives an empty list.
    EXPECT_TRUE(text::splitOnWhitespace("\n  \t").isEmpty());
}

TEST(Text, CountsGraphemeClusters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    const QString accented = QString::fromUtf8("e\u0301");
    // The family is 1, the two letters 2, and the e with its combining accent 1.
    EXPECT_EQ(text::graphemeCount(family + "ab" + accented), 4);
    EXPECT_EQ(text::graphemePrefix(family + "ab", 2), family + "a");
    // A count beyond the end gives the whole text.
    EXPECT_EQ(text::graphemePrefix("ab", 5), "ab");
    EXPECT_EQ(text::graphemePrefix("ab", 0), "");
}

TEST(Text, CaseHelpers) {
    // Only A to Z change: the B is lowered, the accented capital stays.
    EXPECT_EQ(text::asciiLowered(QString::fromUtf8("ÀBc")), QString::fromUtf8("Àbc"));
    EXPECT_EQ(text::caseFolded("HeLLo"), text::caseFolded("hello"));
    // By code unit the capital B would sort before the small a.
    EXPECT_LT(text::localizedCaseInsensitiveCompare("apple", "Banana"), 0);
    EXPECT_EQ(text::localizedCaseInsensitiveCompare("Notes", "notes"), 0);
    // One code unit against two, equal only under Unicode's canonical equivalence.
    EXPECT_TRUE(text::canonicallyEqual(QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301")));
}

TEST(Text, StrictUtf8RefusesInvalidAndCutOffSequences) {
    EXPECT_EQ(text::strictUtf8("caf\xc3\xa9"), QString::fromUtf8("caf\u00e9"));
    // Empty input is valid and gives an empty string, not the nullopt that marks a refusal.
    EXPECT_EQ(text::strictUtf8(""), QString());
    EXPECT_EQ(text::strictUtf8("\xff\xfe oops"), std::nullopt);
    EXPECT_EQ(text::strictUtf8("caf\xc3"), std::nullopt); // cut off in the middle of a character
    // A byte order mark at the start goes unless kept; one further on always stays.
    const QString bom(QChar(0xfeff));
    EXPECT_EQ(text::strictUtf8("\xef\xbb\xbfok"), QString("ok"));
    EXPECT_EQ(text::strictUtf8("\xef\xbb\xbfok", text::InitialBom::keep), bom + "ok");
    EXPECT_EQ(text::strictUtf8("o\xef\xbb\xbfk"), "o" + bom + "k");
    // Keeping the mark doesn't loosen the check of the bytes after it.
    EXPECT_EQ(text::strictUtf8("\xef\xbb\xbf\xff", text::InitialBom::keep), std::nullopt);
}

TEST(Uuid, IsUpperCaseWithoutBraces) {
    const QString id = newUuidString();
    // The anchors at both ends make braces fail the match.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch());
    EXPECT_NE(id, newUuidString());
}
