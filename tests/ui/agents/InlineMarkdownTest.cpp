#include "ui/agents/InlineMarkdown.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Run = InlineMarkdown::Run;

// A compact picture of the runs: styled pieces in brackets, e.g.
// "a [b:bold] c".
std::string picture(const QList<Run>& runs) {
    std::string out;
    for (const Run& run : runs) {
        QStringList styles;
        if (run.strong)
            styles << "bold";
        if (run.emphasis)
            styles << "italic";
        if (run.strikethrough)
            styles << "strike";
        if (run.code)
            styles << "code";
        if (!run.link.isEmpty())
            styles << "link=" + run.link;
        if (styles.isEmpty())
            out += run.text.toStdString();
        else
            out += "[" + run.text.toStdString() + ":" + styles.join(',').toStdString() + "]";
    }
    return out;
}

struct Case {
    const char* name;
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InlineMarkdownCases : public ::testing::TestWithParam<Case> {};

TEST_P(InlineMarkdownCases, ReadsInlineSyntaxOnly) {
    EXPECT_EQ(picture(InlineMarkdown::parse(QString::fromUtf8(GetParam().input))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inline, InlineMarkdownCases,
    ::testing::Values(
        Case{"plain", "plain words", "plain words"},
        Case{"emphasis", "a **bold** and *it* and _it_", "a [bold:bold] and [it:italic] and [it:italic]"},
        Case{"strongEmphasisStrike", "***both*** ~~gone~~", "[both:bold,italic] [gone:strike]"},
        Case{"nested", "**bold with _inner_ part**", "[bold with :bold][inner:bold,italic][ part:bold]"},
        Case{"codeSpan", "run `make **all**` now", "run [make **all**:code] now"},
        Case{"codeSpanWithTick", "``a ` tick``", "[a ` tick:code]"},
        Case{"link", "see [the docs](https://example.org/x) here", "see [the docs:link=https://example.org/x] here"},
        // Block syntax stays as typed, with its line breaks.
        Case{"blockSyntaxLiteral", "# Heading\n- item one\n1. item two\n> quote", "# Heading\n- item one\n1. item two\n> quote"},
        Case{"headingWithBold", "## Plan **now**", "## Plan [now:bold]"},
        // HTML is text: tags and entities are shown, never read.
        Case{"htmlIsText", "<b>x</b> &amp; <script>", "<b>x</b> &amp; <script>"},
        // What does not close, or is not a delimiter, stays literal.
        Case{"unclosed", "**open and `tick", "**open and `tick"},
        Case{"lonelyStars", "2 * 3 * 4", "2 * 3 * 4"},
        Case{"underscoresInWords", "snake_case_name", "snake_case_name"},
        Case{"notLinks", "[label] (not a link) [x](has space)", "[label] (not a link) [x](has space)"},
        Case{"escapes", "\\*not emphasis\\* \\\\", "*not emphasis* \\"},
        Case{"empty", "", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(InlineMarkdown, KeepsWhiteSpaceAndLineBreaks) {
    const QString text = "  two  spaces\n\n\tand a tab **b**\n";
    const QList<InlineMarkdown::Run> runs = InlineMarkdown::parse(text);
    EXPECT_EQ(InlineMarkdown::plainText(runs), "  two  spaces\n\n\tand a tab b\n");
}

} // namespace
