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
        // Spans reach over a line break but not past a paragraph's end; only
        // a code fence does, so that a fenced block with blank lines stays code.
        Case{"emphasisOverALineBreak", "*one\ntwo*", "[one\ntwo:italic]"},
        Case{"emphasisStopsAtABlankLine", "*one\n \ntwo* [a\n\nb](x)", "*one\n \ntwo* [a\n\nb](x)"},
        Case{"codeSpanStopsAtABlankLine", "`one\n\ntwo`", "`one\n\ntwo`"},
        Case{"fenceOverABlankLine", "```\nx = 1\n\ny = 2\n```", "[\nx = 1\n\ny = 2\n:code]"},
        // A fence that opens a line and never closes is code to the end, as
        // a fenced block is; one inside a line that never closes is text.
        Case{"unclosedFenceRunsToTheEnd", "Run:\n```sh\nmake *all*\n", "Run:\n[sh\nmake *all*\n:code]"},
        Case{"unclosedFenceInALine", "say ``` and *go*", "say ``` and [go:italic]"},
        // Links: parentheses in an address as markdown matches them, escapes
        // read, "<…>" destinations, autolinks and bare web addresses.
        Case{"parenthesesInAnAddress", "[wiki](https://en.wikipedia.org/wiki/Set_(mathematics)) end",
             "[wiki:link=https://en.wikipedia.org/wiki/Set_(mathematics)] end"},
        Case{"unbalancedParenthesis", "[a](https://x.org/(b c", "[a]([https://x.org/(b:link=https://x.org/(b] c"},
        Case{"escapedParenthesis", "[a](https://x.org/b\\)) c", "[a:link=https://x.org/b)] c"},
        Case{"pointyDestination", "[a](<https://x.org/a_(b>)", "[a:link=https://x.org/a_(b]"},
        Case{"autolink", "see <https://x.org/a_b> now", "see [https://x.org/a_b:link=https://x.org/a_b] now"},
        Case{"bareAddress", "at https://x.org/a_b?q=1. Then (http://y.org/p) and https://z.org/w_(x)_y!",
             "at [https://x.org/a_b?q=1:link=https://x.org/a_b?q=1]. Then ([http://y.org/p:link=http://y.org/p]) and "
             "[https://z.org/w_(x)_y:link=https://z.org/w_(x)_y]!"},
        Case{"bareAddressInsideAWord", "xhttps://x.org `https://y.org`", "xhttps://x.org [https://y.org:code]"},
        // Only what opens is a link: the rest shows its label as text.
        Case{"linksThatDoNotOpen",
             "[mail](mailto:a@x.org) [file](file:///etc/passwd) [rel](./notes.md) <mailto:a@x.org> [js](javascript:x)",
             "mail file rel mailto:a@x.org js"},
        Case{"noLinkInALink", "[see https://x.org](https://y.org)", "[see https://x.org:link=https://y.org]"},
        Case{"empty", "", ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Adjacent runs of one style as one: how a reader sees the runs.
QList<Run> merged(const QList<Run>& runs) {
    QList<Run> out;
    for (const Run& run : runs) {
        Run style = run;
        style.text.clear();
        if (!out.isEmpty()) {
            Run last = out.last();
            last.text.clear();
            if (last == style) {
                out.last().text += run.text;
                continue;
            }
        }
        out.append(run);
    }
    return out;
}

// Whatever a text grows into, its settled start reads the same: reading the
// settled part alone, then the rest, gives the whole text's reading. Checked
// at every length of texts built to be read differently as they grow, and
// settled as far as a stream gets: to a line's end, or within a line after
// what is not blank.
TEST(InlineMarkdown, MoreTextNeverChangesTheSettledStart) {
    const char* texts[] = {
        "Plan:\n- read *the* README\n- write `docs/setup.md`\n\nThen **check** it.\n",
        "**a*\nb*\nc**\n\nd\n",
        "x *y\nz* w\n\n_snake_case_ and _emph_\n",
        "```python\ndef f():\n\n    return 1\n```\nafter\n",
        "see [the docs](https://example.org/a_b)\nand [x]\n(y) [z](\nq)\n",
        "escape \\\n*a\\*\nb*\n~~gone~~ ~single~\n",
        "unclosed `tick\nstill *open\n\nnew paragraph **b**\n",
        "***both*** and ***one* two**\n``a ` b``\n",
        "[outer [inner](u) rest](v)\n2 * 3 * 4\n",
        "trailing*\n*lead\n   \n*x*\n",
        "Code:\n```sh\nmake `a`\n\n*b*\n``\n````\n```\nafter *c*\n```\nopen again\n",
        "see [w](https://x.org/S_(m)) <https://y.org/z> and https://z.org/a_b.\n[m](mailto:q) h\n",
        // Within a line: what the character before a settled point decides.
        "snake_case_word and_more _emph_ x_y_z\n",
        "wordhttps://no.org then https://yes.org/p and (https://z.org)\n",
        "text ``` not a fence ``` and `a``b` x```\n   ```\nfenced *not*\n```tail\n",
        "``` open fence on one long line with `ticks` and `` two ``` ending\nnext",
        "a\\*b\\_c*d* \\\\ e~~f~~g **h**i\n",
    };
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        const QList<InlineMarkdown::Run> whole = merged(InlineMarkdown::parse(text));
        for (qsizetype length = 0; length <= text.size(); ++length) {
            // Read as a stream does: settled, then the rest from there.
            InlineMarkdown::Resume resume;
            const qsizetype settled = InlineMarkdown::settledLength(QStringView(text).first(length), {}, &resume);
            ASSERT_LE(settled, length);
            ASSERT_TRUE(settled == 0 || text[settled - 1] == '\n' || resume.fence > 0 || !text[settled - 1].isSpace())
                << "a settled part ends a line or what is not blank";
            const QList<InlineMarkdown::Run> pieces = merged(InlineMarkdown::parse(QStringView(text).first(settled)) +
                                             InlineMarkdown::parse(QStringView(text).sliced(settled), resume));
            ASSERT_EQ(picture(pieces), picture(whole))
                << "settled at " << settled << " of " << length << " in " << raw;
            // Going on from what was left reads the same too.
            InlineMarkdown::Resume later;
            const qsizetype more = InlineMarkdown::settledLength(QStringView(text).sliced(settled), resume, &later);
            const QList<InlineMarkdown::Run> three =
                merged(InlineMarkdown::parse(QStringView(text).first(settled)) +
                       InlineMarkdown::parse(QStringView(text).sliced(settled, more), resume) +
                       InlineMarkdown::parse(QStringView(text).sliced(settled + more), later));
            ASSERT_EQ(picture(three), picture(whole)) << "settled again at " << more << " in " << raw;
        }
    }
    // A reply whose lines close what they open settles at least line by line.
    const QString reply = QString::fromUtf8(texts[0]);
    for (qsizetype length = 0; length <= reply.size(); ++length)
        EXPECT_GE(InlineMarkdown::settledLength(QStringView(reply).first(length)),
                  reply.first(length).lastIndexOf('\n') + 1)
            << length;
    // A paragraph's end closes the question for what it left open; within
    // the next line, the words before an opened span settle.
    EXPECT_EQ(InlineMarkdown::settledLength(u"still *open\n\nnext *b"), 17);
    EXPECT_EQ(InlineMarkdown::settledLength(u"still *open\nnext\n"), 5);
}

// What a growing text leaves unsettled stays bounded whatever it holds: a
// long code block that has not closed settles line by line; an unmatched
// "*" or "[" only until its span could no longer close.
TEST(InlineMarkdown, ALongTextSettlesABoundedWayBehindItsEnd) {
    const QString line = QStringLiteral("a line of a long answer with `code` in it\n");
    struct Opening {
        const char* name;
        QString start;
        qsizetype behind;
    };
    // The same words with no line break: one paragraph that only grows.
    QString unbroken = line;
    unbroken.replace('\n', ' ');
    const Opening openings[] = {
        {"code block", QStringLiteral("Here:\n```cpp\n"), line.size()},
        {"unmatched star", QStringLiteral("2*3 is\n"), InlineMarkdown::kSpanLimit + line.size()},
        {"unmatched bracket", QStringLiteral("[see\n"), InlineMarkdown::kSpanLimit + line.size()},
    };
    for (const QString& growing : {line, unbroken}) {
        for (const Opening& opening : openings) {
            SCOPED_TRACE(growing == line ? "lines" : "one line");
            QString text = opening.start;
            if (growing == unbroken)
                text.chop(1);
            while (text.size() < 20 * InlineMarkdown::kSpanLimit)
                text += growing;
            // Cut anywhere, as a chunk ends.
            text.chop(7);
            InlineMarkdown::Resume resume;
            const qsizetype settled = InlineMarkdown::settledLength(text, {}, &resume);
            EXPECT_LE(text.size() - settled, opening.behind) << opening.name;
            EXPECT_EQ(picture(merged(InlineMarkdown::parse(QStringView(text).first(settled)) +
                                     InlineMarkdown::parse(QStringView(text).sliced(settled), resume))),
                      picture(merged(InlineMarkdown::parse(text))))
                << opening.name;
        }
    }
}

TEST(InlineMarkdown, KeepsWhiteSpaceAndLineBreaks) {
    const QString text = "  two  spaces\n\n\tand a tab **b**\n";
    const QList<InlineMarkdown::Run> runs = InlineMarkdown::parse(text);
    EXPECT_EQ(InlineMarkdown::plainText(runs), "  two  spaces\n\n\tand a tab b\n");
}

} // namespace
