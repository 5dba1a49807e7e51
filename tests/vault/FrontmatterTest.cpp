/*
 * Checks the reading and rewriting of the block between --- lines at the top of a note, mostly
 * through tables of cases that feed one parameterised test each. splitFrontmatter separates tags
 * from the other lines and accepts line feeds only, while titleAndTags and updatingFrontmatterTags
 * also cope with CR LF and a leading byte-order mark. Rewritten text is passed back through the
 * rewriter and through titleAndTags, so the writing and reading rules must agree. A change to one
 * of them usually needs matching cases in the other tables.
 */
#include "vault/Frontmatter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// One input for splitFrontmatter. The name becomes the test's suffix, so it must be unique and
// made of letters and digits. When hasBlock is false, tags and otherLines are not compared.
struct ReadCase {
    const char* name;
    QString text;
    bool hasBlock;
    QStringList tags;
    QStringList otherLines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// whole struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }


class FrontmatterRead : public testing::TestWithParam<ReadCase> {};

TEST_P(FrontmatterRead, FindsTheBlockAndItsTags) {
    const ReadCase& c = GetParam();
    const auto split = splitFrontmatter(c.text);
    // Stops the test on a mismatch, so past the return below split holds a value.
    ASSERT_EQ(split.has_value(), c.hasBlock);
    if (!split)
        return;
    EXPECT_EQ(split->tags, c.tags);
    EXPECT_EQ(split->otherLines, c.otherLines);
}

const QString dq = QStringLiteral("\"");

// An item needs a hyphen, a blank and some text; the first line that fails this ends the list, and
// later items become other lines, as with "-b" followed by "  - c". Inline lists split at each
// comma before quotes are removed, so ["a, b"] gives two pieces that each keep one unmatched
// quote. A scalar is not split, so a, b stays one tag. A second inline list replaces the first,
// whereas item lists add up. The key must be exactly tags: in lower case, though it may be
// indented.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontmatterRead,
    testing::Values(
        ReadCase{"InlineList", "---\ntags: [a, b]\n---\n# Hello\n", true, {"a", "b"}, {}},
        ReadCase{"ItemList", "---\ntags:\n  - a\n  - 'b'\n---\n", true, {"a", "b"}, {}},
        ReadCase{"ItemWithoutBlankEndsTheList", "---\ntags:\n  - a\n-b\n  - c\n---\n", true, {"a"}, {"-b", "  - c"}},
        ReadCase{"EmptyLineEndsTheList", "---\ntags:\n- a\n\n- b\n---\n", true, {"a"}, {"", "- b"}},
        ReadCase{"BareHyphenEndsTheList", "---\ntags:\n\t- a\n  -\n---\n", true, {"a"}, {"  -"}},
        ReadCase{"ScalarKeepsItsComma", "---\ntags: a, b\n---\n", true, {"a, b"}, {}},
        ReadCase{"QuotedScalar", "---\ntags: \"x\"\n---\n", true, {"x"}, {}},
        ReadCase{"EmptyQuotes", "---\ntags: ''\n---\n", true, {}, {}},
        ReadCase{"LoneQuote", "---\ntags: '\n---\n", true, {}, {}},
        ReadCase{"MixedQuotesStay", "---\ntags: 'x\"\n---\n", true, {"'x\""}, {}},
        ReadCase{"EmptyInlineListThenItemsAreOtherLines", "---\ntags: []\n  - a\n---\n", true, {}, {"  - a"}},
        ReadCase{"CommaInsideQuotesStillSplits", "---\ntags: [\"a, b\"]\n---\n", true, {dq + "a", "b" + dq}, {}},
        ReadCase{"InlinePiecesTrimmedAndUnquoted", "---\ntags: [ 'a' ,, \"\" , b ]\n---\n", true, {"a", "b"}, {}},
        ReadCase{"LaterInlineReplacesEarlier", "---\ntags: [a]\ntags: [b]\n---\n", true, {"b"}, {}},
        ReadCase{"ItemListsAppend", "---\ntags:\n - a\ntags:\n - b\n---\n", true, {"a", "b"}, {}},
        ReadCase{"KeyCaseAndSpacingCount", "---\nTags: x\ntags : y\n---\n", true, {}, {"Tags: x", "tags : y"}},
        ReadCase{"IndentedKeyIsAKey", "---\n   tags: x\ntitle: T\n---\n", true, {"x"}, {"title: T"}},
        ReadCase{"EmptyBlock", "---\n---\nbody", true, {}, {}},
        ReadCase{"FirstLineWithBlank", "--- \ntags: [a]\n---\n", false, {}, {}},
        ReadCase{"FirstLineEmpty", "\n---\ntags: [a]\n---\n", false, {}, {}},
        ReadCase{"CrLfLineEnds", "---\r\ntags: [a]\r\n---\r\n", false, {}, {}},
        ReadCase{"NeverClosed", "---\ntags: [a]\n", false, {}, {}},
        ReadCase{"OnlyOpening", "---", false, {}, {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// One input for updatingFrontmatterTags: the tags to set, the note before, and the whole note
// expected after, compared character by character.
struct RewriteCase {
    const char* name;
    QStringList tags;
    QString text;
    QString expected;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }


class FrontmatterRewrite : public testing::TestWithParam<RewriteCase> {};

// The second pass matters because a rewrite that added a blank line each time would make a note
// grow with every save.
TEST_P(FrontmatterRewrite, ReplacesTheTagsAndIsStable) {
    const RewriteCase& c = GetParam();
    const QString once = updatingFrontmatterTags(c.tags, c.text);
    EXPECT_EQ(once, c.expected);
    EXPECT_EQ(updatingFrontmatterTags(c.tags, once), once) << "rewriting twice changed the text";
    // What was written reads back as the normalised tags.
    const QStringList readBack = titleAndTags(once, {}).tags;
    // Repeats the normalisation expected of the rewriter: trim, drop blanks, lower-case, keep
    // duplicates. For example "Work", "  work  " and "" become work, work.
    QStringList expectedTags;
    for (const QString& t : c.tags) {
        if (!t.trimmed().isEmpty())
            expectedTags << t.trimmed().toLower();
    }
    EXPECT_EQ(readBack, expectedTags);
}

// Tags go first in the block and the other lines follow untouched. A blank line is put between
// block and body only if none is there: "Body" gains one, "\nBody" does not, and an empty text
// gets none. Removing the last tag deletes a block with no other lines, together with one blank
// line under it; a remaining title line keeps the block. Added lines use CR LF when the note does,
// and a byte-order mark stays in front of a new block.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontmatterRewrite,
    testing::Values(
        RewriteCase{"NewBlockOnTop", {"Work", "  work  ", ""}, "Body", "---\ntags:\n  - work\n  - work\n---\n\nBody"},
        RewriteCase{"NoBlockNoTagsUnchanged", {}, "Body\n", "Body\n"},
        RewriteCase{"OnlyTagsRemovedWithItsBlankLine", {}, "---\ntags: [a]\n---\n\nBody", "Body"},
        RewriteCase{"EmptyText", {"x"}, "", "---\ntags:\n  - x\n---\n"},
        RewriteCase{"TextStartingWithLineFeed", {"x"}, "\nBody", "---\ntags:\n  - x\n---\n\nBody"},
        RewriteCase{"TagsMoveFirst", {"x"}, "---\ntitle: T\ntags: [a]\n---\n", "---\ntags:\n  - x\ntitle: T\n---\n"},
        RewriteCase{"OtherLinesKeptExactly", {"A"}, "---\n  odd:  line \ntags:\n  - old\n---\nBody",
                    "---\ntags:\n  - a\n  odd:  line \n---\n\nBody"},
        RewriteCase{"OtherLinesStayWhenTagsGo", {}, "---\ntitle: T\ntags: [a]\n---\n\nBody", "---\ntitle: T\n---\n\nBody"},
        RewriteCase{"ClosingLineLast", {"x"}, "---\ntags: [a]\n---", "---\ntags:\n  - x\n---\n"},
        // Blank lines under the block survive: tagging never eats them.
        RewriteCase{"TwoBlankLinesKept", {"x"}, "---\ntitle: T\n---\n\n\nBody", "---\ntags:\n  - x\ntitle: T\n---\n\n\nBody"},
        RewriteCase{"NoBlockTwoLeadingLineFeeds", {"x"}, "\n\nBody", "---\ntags:\n  - x\n---\n\n\nBody"},
        RewriteCase{"UnicodeLowerCase", {QString::fromUtf8("ÉTÉ")}, "x", QString::fromUtf8("---\ntags:\n  - été\n---\n\nx")},
        RewriteCase{"DuplicatesStay", {"a", "A"}, "x", "---\ntags:\n  - a\n  - a\n---\n\nx"},
        // The block of a CR LF note is found; its lines keep their ends.
        RewriteCase{"CrLfBlockKeepsItsLineEnds", {"x"}, "---\r\ntags: [a]\r\n---\r\n# T\r\n",
                    "---\r\ntags:\r\n  - x\r\n---\r\n\r\n# T\r\n"},
        RewriteCase{"CrLfLastTagRemoved", {}, "---\r\ntags: [a]\r\n---\r\n\r\n# T\r\nbody\n", "# T\r\nbody\n"},
        RewriteCase{"ByteOrderMarkStays", {"b"}, QChar(0xFEFF) + QString("---\ntags: [a]\n---\nBody"),
                    QChar(0xFEFF) + QString("---\ntags:\n  - b\n---\n\nBody")},
        RewriteCase{"ByteOrderMarkWithoutBlock", {"b"}, QChar(0xFEFF) + QString("Body\r\n"),
                    QChar(0xFEFF) + QString("---\r\ntags:\r\n  - b\r\n---\r\n\r\nBody\r\n")}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

// One input for the title lookup. An expected title of "fallback" means that no heading should be
// found.
struct TitleCase {
    const char* name;
    QString text;
    QString title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }


class FrontmatterTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(FrontmatterTitle, TakesTheFirstLevelOneHeading) {
    EXPECT_EQ(titleAndTags(GetParam().text, "fallback").title, GetParam().title);
}

// A heading is one hash, a blank and some text, with blanks around it allowed, so "# ", "#Title"
// and "## Title" all fall through. A lone carriage return and U+2028 also end a line. Code fences
// are not recognised, so "# Code" inside one is taken, but a heading inside the block is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontmatterTitle,
    testing::Values(TitleCase{"AfterBlock", "---\ntags: [a, b]\n---\n# Hello\n", "Hello"},
                    TitleCase{"HashAlone", "# \n#Title\n## Title\n", "fallback"},
                    TitleCase{"Padded", "  # Title  \n", "Title"},
                    TitleCase{"FirstWins", "# One\n# Two\n", "One"},
                    TitleCase{"CarriageReturnBreaks", "x\r# CR\r\n", "CR"},
                    TitleCase{"LineSeparatorBreaks", QString("x") + QChar(0x2028) + "# LS", "LS"},
                    TitleCase{"InsideFence", "```\n# Code\n```\n", "Code"},
                    TitleCase{"BlockIsNotBody", "---\n# In block\n---\nplain", "fallback"},
                    TitleCase{"Empty", "", "fallback"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

// The index and the editor read one note alike whatever its line ends and
// byte-order mark: the same title and tags as with line feeds.
TEST(Frontmatter, AnyLineEndsAndAByteOrderMarkReadAsLineFeeds) {
    const QString bom = QChar(0xFEFF);
    const QString ps = QChar(0x2029);
    const QString lf = "---\ntags: [a, b]\n---\n\n# Title\nbody\n";
    // Each variant copies lf first, because QString::replace changes the string in place.
    const struct {
        const char* name;
        QString text;
    } variants[] = {
        {"CR LF", QString(lf).replace("\n", "\r\n")},
        {"CR", QString(lf).replace("\n", "\r")},
        {"U+2029", QString(lf).replace("\n", ps)},
        {"mark", bom + lf},
        {"mark and CR LF", bom + QString(lf).replace("\n", "\r\n")},
        {"mixed", "---\r\ntags: [a, b]\n---\r\n\r# Title\nbody\r\n"},
    };
    const TitleAndTags expected = titleAndTags(lf, "fallback");
    // The reference result is pinned to literal values first; otherwise the variants could all
    // agree with a wrong one.
    ASSERT_EQ(expected.title, "Title");
    ASSERT_EQ(expected.tags, (QStringList{"a", "b"}));
    for (const auto& v : variants) {
        const TitleAndTags read = titleAndTags(v.text, "fallback");
        EXPECT_EQ(read.title, expected.title) << v.name;
        EXPECT_EQ(read.tags, expected.tags) << v.name;
    }
    // Without a block the mark sits directly before the hash and must still not hide the heading.
    EXPECT_EQ(titleAndTags(bom + "# Heading", "fallback").title, "Heading");
}

// Reading neither lower-cases nor merges tags, unlike updatingFrontmatterTags, which lower-cases
// what it writes.
TEST(Frontmatter, TitleAndTagsKeepsTheTagsAsRead) {
    const TitleAndTags result = titleAndTags("---\ntags: [Work, work]\n---\n# T", "f");
    EXPECT_EQ(result.tags, (QStringList{"Work", "work"}));
    EXPECT_TRUE(titleAndTags("# T", "f").tags.isEmpty());
}

// blockEnd lies just past the closing line and its line feed, at offset 13 here. bodyStart skips
// one blank line more, to 14, so the second blank line still belongs to the body.
TEST(Frontmatter, BodyStartsAfterOneBlankLine) {
    const QString text = "---\na: 1\n---\n\n\nBody";
    const auto split = splitFrontmatter(text);
    ASSERT_TRUE(split);
    EXPECT_EQ(text.mid(split->bodyStart), "\nBody");
    EXPECT_EQ(text.mid(split->blockEnd), "\n\nBody");
}

} // namespace
