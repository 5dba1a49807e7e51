// The styler's runs for each markdown element and its edge cases, and the
// list continuation that Return uses.

#include "ui/editor/core/MarkdownStyler.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vantle {

using Kind = MarkdownStyler::Style::Kind;
using Run = MarkdownStyler::Run;

static const char* kindName(Kind kind) {
    // The array is indexed by the enum's integer value, so these 13 strings must stand in the
    // order in which Kind declares its values. Nothing checks the index: a kind added without a
    // string here reads past the end, and one inserted in the middle shifts the names after it.
    static const char* names[] = {"heading",  "bold",       "italic",     "boldItalic", "inlineCode",
                                  "codeBlock", "quote",     "listMarker", "taskMarker", "link",
                                  "marker",   "frontmatter", "blankLine"};
    return names[int(kind)];
}

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in
// vantle itself; inside the unnamed namespace below, the lookup for Run would miss it. H(2, 3, 5)
// prints as "heading2(3,5)", and a bold run as "bold(5,1)".
void PrintTo(const Run& run, std::ostream* os) {
    *os << kindName(run.style.kind);
    // Two heading runs that differ only in level would otherwise print alike in a failed
    // comparison.
    if (run.style.kind == Kind::heading)
        *os << run.style.level;
    *os << "(" << run.range.location << "," << run.range.length << ")";
}

namespace {

// The second number is a length, not an end: in "## Title" the marker (0,3) covers units 0 to 2
// and the heading text (3,5) covers 3 to 7. Headings go through H instead, because they also carry
// a level.
Run R(Kind kind, qsizetype location, qsizetype length) { return Run{{location, length}, MarkdownStyler::Style::of(kind)}; }
Run H(int level, qsizetype location, qsizetype length) {
    return Run{{location, length}, MarkdownStyler::Style::heading(level)};
}

struct StyleCase {
    // Serves as printed value, failure message and, once cleaned up, the suffix of the test's
    // name, so it must stay unique after that clean-up.
    const char* name;
    QString text;
    // Compared as a list, so order counts as well as content. Runs may overlap: "# **T**" expects
    // the heading run (2,5) first, then the bold marker that starts at the same unit 2.
    QList<Run> runs;
};

// Without this overload GoogleTest would show a parameter as a dump of its raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class StyledRuns : public testing::TestWithParam<StyleCase> {};

TEST_P(StyledRuns, MatchTheDocumentedRuns) {
    const StyleCase& c = GetParam();
    EXPECT_EQ(MarkdownStyler::styledRuns(c.text), c.runs) << c.name;
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units

// Plain text gives no run, and a line's terminator belongs to none but still takes up its place:
// in "---\ntitle: x\n---\n# H" the second line starts at 4 and has 8 units, so the third starts at
// 4 + 8 + 1 = 13 and the heading's marker at 17. A blank line gives a run of length 0 at its
// start, even when it holds spaces or tabs; within a fence that empty run is a codeBlock. Nothing
// is expected for the empty stretch after a final terminator, which is why "\n" has one run and ""
// has none.
INSTANTIATE_TEST_SUITE_P(
    Table, StyledRuns,
    testing::Values(
        StyleCase{"empty", "", {}},
        StyleCase{"one line feed", "\n", {R(Kind::blankLine, 0, 0)}},
        StyleCase{"heading level 2", "## Title", {R(Kind::marker, 0, 3), H(2, 3, 5)}},
        StyleCase{"hashes without blank", "##", {}},
        StyleCase{"hash glued to word", "#Title", {}},
        StyleCase{"seven hashes", "####### x", {}},
        StyleCase{"heading without text", "## ", {R(Kind::marker, 0, 3)}},
        StyleCase{"quote", "> quoted", {R(Kind::marker, 0, 2), R(Kind::quote, 2, 6)}},
        StyleCase{"bare quote mark", ">", {R(Kind::marker, 0, 1)}},
        StyleCase{"indented quote is text", "  > x", {}},
        StyleCase{"indented bullet", "  - item", {R(Kind::listMarker, 0, 4)}},
        StyleCase{"numbered", "12. item", {R(Kind::listMarker, 0, 4)}},
        StyleCase{"task done", "- [x] done", {R(Kind::taskMarker, 0, 6)}},
        StyleCase{"task marker without blank is a list item", "- [x]", {R(Kind::listMarker, 0, 2)}},
        StyleCase{"frontmatter then heading",
                  "---\ntitle: x\n---\n# H",
                  {R(Kind::frontmatter, 0, 3), R(Kind::frontmatter, 4, 8), R(Kind::frontmatter, 13, 3),
                   R(Kind::marker, 17, 2), H(1, 19, 1)}},
        StyleCase{"unclosed frontmatter runs to the end",
                  "---\n# not a heading\n```",
                  {R(Kind::frontmatter, 0, 3), R(Kind::frontmatter, 4, 15), R(Kind::frontmatter, 20, 3)}},
        StyleCase{"rule on a later line is text", "a\n---", {}},
        StyleCase{"code block hides inline styles",
                  "```js\n**x**\n\n```\n*y*",
                  {R(Kind::marker, 0, 5), R(Kind::codeBlock, 6, 5), R(Kind::codeBlock, 12, 0), R(Kind::marker, 13, 3),
                   R(Kind::marker, 17, 1), R(Kind::italic, 18, 1), R(Kind::marker, 19, 1)}},
        StyleCase{"unclosed fence makes the rest code",
                  "```\na\nb",
                  {R(Kind::marker, 0, 3), R(Kind::codeBlock, 4, 1), R(Kind::codeBlock, 6, 1)}},
        StyleCase{"code span claims its emphasis",
                  "`a*b*c`",
                  {R(Kind::marker, 0, 1), R(Kind::inlineCode, 1, 5), R(Kind::marker, 6, 1)}},
        StyleCase{"bold italic beats bold and italic",
                  "***a***",
                  {R(Kind::marker, 0, 3), R(Kind::boldItalic, 3, 1), R(Kind::marker, 4, 3)}},
        StyleCase{"bold right after inline code keeps its style",
                  "`a`**b**",
                  {R(Kind::marker, 0, 1), R(Kind::inlineCode, 1, 1), R(Kind::marker, 2, 1),
                   R(Kind::marker, 3, 2), R(Kind::bold, 5, 1), R(Kind::marker, 6, 2)}},
        StyleCase{"bold then italic",
                  "**a** *b*",
                  {R(Kind::marker, 0, 2), R(Kind::bold, 2, 1), R(Kind::marker, 3, 2), R(Kind::marker, 6, 1),
                   R(Kind::italic, 7, 1), R(Kind::marker, 8, 1)}},
        StyleCase{"blank after opening delimiter", "** a**", {}},
        StyleCase{"spaced asterisks", "a * b * c", {}},
        StyleCase{"emphasis beats a link",
                  "[**x**](u)",
                  {R(Kind::marker, 1, 2), R(Kind::bold, 3, 1), R(Kind::marker, 4, 2)}},
        StyleCase{"link",
                  "see [text](http://x)",
                  {R(Kind::marker, 4, 1), R(Kind::link, 5, 4), R(Kind::marker, 9, 11)}},
        StyleCase{"bold inside a heading follows the heading run",
                  "# **T**",
                  {R(Kind::marker, 0, 2), H(1, 2, 5), R(Kind::marker, 2, 2), R(Kind::bold, 4, 1),
                   R(Kind::marker, 5, 2)}},
        StyleCase{"blank and white-space lines", "a\n \t\nb", {R(Kind::blankLine, 2, 0)}},
        // Offsets are UTF-16 units: the emoji counts two.
        StyleCase{"emoji before bold",
                  kEmoji + " **b**",
                  {R(Kind::marker, 3, 2), R(Kind::bold, 5, 1), R(Kind::marker, 6, 2)}},
        StyleCase{"emoji inside a heading", "# " + kEmoji + "x", {R(Kind::marker, 0, 2), H(1, 2, 3)}},
        // CR LF is one terminator; the next line starts after both.
        StyleCase{"CRLF lines",
                  "# A\r\n\r\n*b*\r\n",
                  {R(Kind::marker, 0, 2), H(1, 2, 1), R(Kind::blankLine, 5, 0), R(Kind::marker, 7, 1),
                   R(Kind::italic, 8, 1), R(Kind::marker, 9, 1)}},
        StyleCase{"lone CR and NEL break lines",
                  QStringLiteral("# A\r> q") + QChar(0x85) + "- x",
                  {R(Kind::marker, 0, 2), H(1, 2, 1), R(Kind::marker, 4, 2), R(Kind::quote, 6, 1),
                   R(Kind::listMarker, 8, 2)}},
        StyleCase{"U+2028 and U+2029 break lines",
                  QStringLiteral("## A") + QChar(0x2028) + "**b**" + QChar(0x2029) + "`c`",
                  {R(Kind::marker, 0, 3), H(2, 3, 1), R(Kind::marker, 5, 2), R(Kind::bold, 7, 1),
                   R(Kind::marker, 8, 2), R(Kind::marker, 11, 1), R(Kind::inlineCode, 12, 1),
                   R(Kind::marker, 13, 1)}},
        // Unicode white space counts for the trimmed line and for "\s".
        StyleCase{"no-break space line is blank", QStringLiteral("a\n") + QChar(0x00A0) + QChar(0x2003),
                  {R(Kind::blankLine, 2, 0)}},
        StyleCase{"ideographic space indents a bullet",
                  QString(QChar(0x3000)) + "- x",
                  {R(Kind::listMarker, 0, 3)}},
        StyleCase{"Arabic-Indic digits number a list item",
                  QString(QChar(0x0663)) + ". x",
                  {R(Kind::listMarker, 0, 3)}}),
    [](const testing::TestParamInfo<StyleCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and refuses duplicates, so
        // "bold then italic" becomes bold_then_italic, and two names that differ only in
        // punctuation would clash.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(StyledRunsStretch, BlockByBlockGivesTheWholeTextsRuns) {
    // The editor styles one paragraph at a time, carrying the state; the
    // runs must equal the whole-text scan's.
    const QString text = QStringLiteral("---\ntags: [a]\n---\n# T\n\n```\n*x*\n```\n- [ ] y") + QChar(0x2028) +
                         QStringLiteral("> q\n\n");
    QList<MarkdownStyler::Run> pieces;
    // Each call's result feeds the next. Without it "tags: [a]" would not be known as frontmatter,
    // nor "*x*" as code rather than italic.
    MarkdownStyler::BlockState state = MarkdownStyler::BlockState::normal;
    // Splits at line feeds only, so the U+2028 stays inside one block and that single call has to
    // style two lines, the task and the quote.
    const QStringList blocks = text.split(u'\n');
    qsizetype at = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // The first flag is true for the opening block alone, where frontmatter may begin. The
        // second tells whether a line feed followed the block: the text ends in two, so the last
        // block is empty with nothing after it and must add no blankLine, just as in the
        // whole-text scan.
        state = MarkdownStyler::styleLines(blocks[i], at, state, i == 0, i + 1 < blocks.size(), pieces);
        // The extra 1 puts back the line feed that split removed: after "---" the next block
        // starts at 4. Without it the ranges would slip one unit further with each block.
        at += blocks[i].size() + 1;
    }
    EXPECT_EQ(pieces, MarkdownStyler::styledRuns(text));
}

struct ContinuationCase {
    const char* line;
    MarkdownStyler::ListContinuation::Kind kind;
    // What the next line starts with; empty for endList and none.
    const char* prefix;
};

TEST(ListContinuation, Table) {
    using C = MarkdownStyler::ListContinuation::Kind;
    // Indentation is kept, a ticked task continues unticked, and only the outermost marker counts,
    // so "3. - x" gives "4. ". The number is read as a value, so "007." goes on as "8. " without
    // its zeros. A marker followed by nothing but blanks ends the list, while ">" with no blank
    // after it is no marker at all. Digits that do not fit count as zero, hence "1. ", but the
    // successor of 9223372036854775807 no longer fits a signed 64-bit integer and must still come
    // out right.
    const ContinuationCase cases[] = {
        {"3. item", C::prefix, "4. "},
        {"  - item", C::prefix, "  - "},
        {"* x", C::prefix, "* "},
        {"+ x", C::prefix, "+ "},
        {"- [x] done", C::prefix, "- [ ] "},
        {"\t- [ ] t", C::prefix, "\t- [ ] "},
        {"> note", C::prefix, "> "},
        {"007. x", C::prefix, "8. "},
        {"3. - x", C::prefix, "4. "},
        {"- ", C::endList, ""},
        {"3.   ", C::endList, ""},
        {"- [ ] ", C::endList, ""},
        {"plain", C::none, ""},
        {">", C::none, ""},
        {"", C::none, ""},
        // More digits than a 64-bit integer holds.
        {"99999999999999999999. x", C::prefix, "1. "},
        // The largest 64-bit number continues with its successor.
        {"9223372036854775807. x", C::prefix, "9223372036854775808. "},
        {"9223372036854775806. x", C::prefix, "9223372036854775807. "},
    };
    for (const ContinuationCase& c : cases) {
        const MarkdownStyler::ListContinuation got = MarkdownStyler::listContinuation(QString::fromUtf8(c.line));
        EXPECT_EQ(got.kind, c.kind) << c.line;
        // Checked for endList and none too, so those must leave no prefix behind. A null QString
        // equals an empty one, so either passes.
        EXPECT_EQ(got.prefix, QString::fromUtf8(c.prefix)) << c.line;
    }
}

// U+0663 is the digit three and does make the line a list item, but its value is not taken: the
// continuation is 0 + 1, "1. ", and not "4. ".
TEST(ListContinuation, NonAsciiDigitsReadAsZero) {
    const auto got = MarkdownStyler::listContinuation(QString(QChar(0x0663)) + ". x");
    EXPECT_EQ(got.kind, MarkdownStyler::ListContinuation::Kind::prefix);
    EXPECT_EQ(got.prefix, QStringLiteral("1. "));
}

} // namespace
} // namespace vantle
