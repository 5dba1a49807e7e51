// The pure rules around the editor: the formatting commands' text and caret,
// the text column inset, the toolbar's clamped position, the undo history's
// merging and the buffer's cache.

#include "ui/editor/core/EditorGeometry.h"
#include "ui/editor/core/EditorUndoStack.h"
#include "ui/editor/core/MarkdownEditorBuffer.h"
#include "ui/editor/core/MarkdownFormatting.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

using Range = MarkdownStyler::Range;
using Wrap = MarkdownFormatting::Wrap;

// Applies a command's edit and returns the new text and caret.
std::pair<QString, qsizetype> run(const MarkdownFormatting::Edit& edit, QString text) {
    // The edit's range counts in the text before the command, so it is applied to an unedited
    // copy, while caretAfter is given the length after the replacement. Swapping the two steps
    // would hand it the old length.
    text.replace(edit.range.location, edit.range.length, edit.replacement);
    return {text, MarkdownFormatting::caretAfter(edit, text.size())};
}

// selection is a location and a length, and caret is an index into expected, all in UTF-16 units,
// so an emoji counts as two.
struct WrapCase {
    const char* name;
    Wrap kind;
    QString text;
    Range selection;
    QString expected;
    qsizetype caret;
};

// The caret lands after the whole insertion, closing marks included, and nothing stays selected.
// At 5, the 13 characters of "**bold text**" give 18; around "world" at 6, nine characters give
// 15.
TEST(FormattingTable, WrapCommandsWithAndWithoutASelection) {
    // The cases at the end settle what a bad selection becomes. {2, 9} in "abc" turns into a caret
    // at 2, so 2 + 13 gives 15, and location 40 becomes 3, giving 16. A caret or a selection end
    // inside an emoji's pair also ends up without a selection, here at 0.
    const WrapCase cases[] = {
        {"bold at a caret", Wrap::bold, "hello world", {5, 0}, "hello**bold text** world", 18},
        {"bold around a word", Wrap::bold, "hello world", {6, 5}, "hello **world**", 15},
        {"bold twice adds a second pair", Wrap::bold, "**a**", {0, 5}, "****a****", 9},
        {"italic at a caret", Wrap::italic, "", {0, 0}, "*italic text*", 13},
        {"italic around a word", Wrap::italic, "a b", {2, 1}, "a *b*", 5},
        {"inline code at a caret", Wrap::inlineCode, "x", {1, 0}, "x`code`", 7},
        {"inline code around", Wrap::inlineCode, "a b", {0, 1}, "`a` b", 3},
        {"link at a caret", Wrap::link, "", {0, 0}, "[link text](url)", 16},
        {"link around", Wrap::link, "see docs", {4, 4}, "see [docs](url)", 15},
        {"code block at a caret", Wrap::codeBlock, "", {0, 0}, "```\ncode\n```", 12},
        {"code block mid-line", Wrap::codeBlock, "ab", {1, 1}, "a```\nb\n```", 10},
        // A selection that no longer fits is no selection; the caret clamps.
        {"selection beyond the text", Wrap::bold, "abc", {2, 9}, "ab**bold text**c", 15},
        {"location beyond the text", Wrap::bold, "abc", {40, 0}, "abc**bold text**", 16},
        {"negative location", Wrap::italic, "abc", {-3, 0}, "*italic text*abc", 13},
        // Never between the halves of a surrogate pair.
        {"caret inside an emoji", Wrap::italic, QString::fromUtf8("\xF0\x9F\x98\x80"), {1, 0},
         QString::fromUtf8("*italic text*\xF0\x9F\x98\x80"), 13},
        {"selection splitting an emoji", Wrap::bold, QString::fromUtf8("a\xF0\x9F\x98\x80"), {0, 2},
         QString::fromUtf8("**bold text**a\xF0\x9F\x98\x80"), 13},
    };
    for (const WrapCase& c : cases) {
        // The same text and selection go to wrap and to run, because the edit's range has meaning
        // only against the text it was made from.
        const auto [text, caret] = run(MarkdownFormatting::wrap(c.kind, c.text, c.selection), c.text);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(caret, c.caret) << c.name;
    }
}

// No caret is listed here: the test works it out from the edit itself.
struct PrefixCase {
    const char* name;
    QString prefix;
    QString placeholder;
    QString text;
    Range selection;
    QString expected;
};

TEST(FormattingTable, LinePrefixes) {
    // A known marker at the start of a line is swapped, not stacked. "- [x] " is not one of them,
    // so just its "- " is taken off and "[x] done" stays behind the new prefix. Leading spaces
    // hide a marker too: "  - item" keeps its own bullet. The prefix goes where the selection
    // begins, even inside a line, and blank lines get none.
    const PrefixCase cases[] = {
        {"bullet at a caret", "- ", "List item", "", {0, 0}, "- List item"},
        {"bullet over lines with a blank one", "- ", "List item", "a\n\nb", {0, 4}, "- a\n\n- b"},
        {"task keeps an open task", "- [ ] ", "Task", "- [ ] x", {0, 7}, "- [ ] x"},
        {"bullet replaces a task", "- ", "List item", "- [ ] x", {0, 7}, "- x"},
        {"done task is not recognised", "- [ ] ", "Task", "- [x] done", {0, 10}, "- [ ] [x] done"},
        {"quote replaces a heading", "> ", "Quote", "## Title", {0, 8}, "> Title"},
        {"heading 2 replaces heading 1", "## ", "Heading", "# Title", {0, 7}, "## Title"},
        {"numbered puts 1. on every line", "1. ", "List item", "a\nb\nc", {0, 5}, "1. a\n1. b\n1. c"},
        {"indented bullet keeps its indent", "- ", "List item", "  - item", {0, 8}, "-   - item"},
        {"selection inside a line", "- ", "List item", "hello world", {6, 5}, "hello - world"},
        {"trailing line feed gets no prefix", "> ", "Quote", "a\n", {0, 2}, "> a\n"},
        {"heading 3 at a caret", "### ", "Heading", "x", {1, 0}, "x### Heading"},
    };
    for (const PrefixCase& c : cases) {
        const auto edit = MarkdownFormatting::linePrefix(c.prefix, c.placeholder, c.text, c.selection);
        const auto [text, caret] = run(edit, c.text);
        EXPECT_EQ(text, c.expected) << c.name;
        // The caret belongs at the end of the replaced stretch, whatever the prefix added or took
        // away.
        EXPECT_EQ(caret, edit.range.location + edit.replacement.size()) << c.name;
    }
}

TEST(EditorGeometryRules, InsetCentresA720PointColumn) {
    // The inset is half of what 720 leaves over, less the 34-point indent, and at least 8. For
    // 1000 that is 140 - 34 = 106; for 804 it is 42 - 34 = 8, where the minimum stops mattering.
    // Widths under 720 would come out negative and get 8.
    const std::pair<qreal, qreal> cases[] = {
        {1000, 106}, {804, 8}, {805, 8.5}, {900, 56}, {600, 8}, {0, 8}, {1920, 566},
    };
    for (const auto& [width, inset] : cases)
        EXPECT_DOUBLE_EQ(EditorGeometry::horizontalInset(width), inset) << width;
    // Body text (inset plus the 34-point head indent) starts where the
    // column starts once the view is 804 points wide.
    EXPECT_DOUBLE_EQ(EditorGeometry::horizontalInset(1200) + 34, (1200 - 720) / 2.0);
}

// In the middle case x is 380 + 20 - 150 = 250 and y is 200 + 8 - 60 = 148. The unflipped check
// expects that same frame counted from the bottom: 600 - 148 - 60 = 392.
TEST(EditorGeometryRules, ToolbarCentresOverTheSelectionAndClamps) {
    const QSizeF host(300, 60);
    const QSizeF bounds(800, 600);
    struct Case {
        const char* name;
        QRectF selection;
        QSizeF bounds;
        QRectF expected;
    };
    // At the right edge the centred x of 640 is cut to 800 - 300 = 500. In a 200-point view that
    // limit would be -100, so the left limit of 0 has to win.
    const Case cases[] = {
        // Centred over a word; the host's bottom 8 points into the line.
        {"middle", {380, 200, 40, 18}, bounds, {250, 148, 300, 60}},
        {"left edge", {0, 200, 40, 18}, bounds, {0, 148, 300, 60}},
        {"right edge", {780, 200, 20, 18}, bounds, {500, 148, 300, 60}},
        {"narrower than the toolbar", {50, 200, 20, 18}, {200, 600}, {0, 148, 300, 60}},
        {"first visible line pins to the top", {380, 10, 40, 18}, bounds, {250, 0, 300, 60}},
        {"scrolled above the view", {380, -400, 40, 18}, bounds, {250, 0, 300, 60}},
        {"scrolled below the view has no lower limit", {380, 900, 40, 18}, bounds, {250, 848, 300, 60}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorGeometry::toolbarFrame(c.selection, host, c.bounds, true), c.expected) << c.name;
    // Unflipped coordinates measure from the bottom.
    EXPECT_EQ(EditorGeometry::toolbarFrame({380, 200, 40, 18}, host, bounds, false), QRectF(250, 392, 300, 60));
}

// The deletions at 4 and 3 join into one step: the later character goes in front, giving "cd" at
// 3, while the selection stays the one before the first deletion, {5, 0}.
TEST(EditorUndoHistory, TypingMergesUntilSealedAndRedoFollowsUndo) {
    EditorUndoStack stack;
    stack.record(0, "", "a", {0, 0}, true);
    stack.record(1, "", "b", {1, 0}, true);
    stack.record(2, "", "\n", {2, 0}, true); // a line break is its own step
    stack.record(3, "", "c", {3, 0}, true);
    // Without the seal "d" would continue "c" and the two would come back as one step.
    stack.seal();
    stack.record(4, "", "d", {4, 0}, true);
    stack.record(4, "d", "", {5, 0}, true); // backspace after typing: new step
    stack.record(3, "c", "", {4, 0}, true); // merges with the backspace
    auto step = stack.takeUndo();
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, (EditorUndoStack::Step{3, "cd", "", {5, 0}}));
    EXPECT_EQ(stack.takeUndo()->inserted, "d");
    EXPECT_EQ(stack.takeUndo()->inserted, "c");
    EXPECT_EQ(stack.takeUndo()->inserted, "\n");
    EXPECT_EQ(stack.takeUndo()->inserted, "ab");
    EXPECT_FALSE(stack.takeUndo());
    // Redo hands back the step undone last, which is the oldest one, "ab".
    EXPECT_EQ(stack.takeRedo()->inserted, "ab");
    stack.record(2, "", "x", {2, 0}, true); // a new change drops the redo history
    EXPECT_FALSE(stack.canRedo());
}

// Sizes count two bytes per character, so ten characters take 20 bytes.
TEST(EditorBuffer, KeepsTwelveTextsLeastRecentlyStoredGoesFirst) {
    MarkdownEditorBuffer buffer;
    for (int i = 1; i <= 12; ++i)
        buffer.cacheContent(QString(10, u'x'), QString::number(i));
    // Storing under a known key replaces its text and its size: eleven texts of 20 bytes plus
    // "again" at 10 make 230. The order is now 2 to 12, then 1, which leaves 2 as the next to go.
    buffer.cacheContent(QStringLiteral("again"), QStringLiteral("1")); // moves to the newest end, new size
    EXPECT_EQ(buffer.currentBytes(), 11 * 20 + 10);
    buffer.cacheContent(QStringLiteral("thirteenth"), QStringLiteral("13"));
    EXPECT_FALSE(buffer.cached(QStringLiteral("2"))) << "the oldest store goes first";
    EXPECT_EQ(buffer.cached(QStringLiteral("1")), QStringLiteral("again"));
    EXPECT_EQ(buffer.cacheOrder().size(), 12);
    EXPECT_EQ(buffer.cacheOrder().last(), QStringLiteral("13"));
    // Reading does not refresh an entry.
    (void)buffer.cached(QStringLiteral("3"));
    // An empty text adds no bytes but still takes one of the twelve places, so 3 is pushed out.
    // Had the read above refreshed it, 4 would have gone instead.
    buffer.cacheContent(QString(), QStringLiteral("14"));
    EXPECT_FALSE(buffer.cached(QStringLiteral("3")));
}

TEST(EditorBuffer, AnOversizedTextStaysAloneAndTheBudgetHolds) {
    MarkdownEditorBuffer buffer;
    buffer.cacheContent(QString(1000, u'a'), QStringLiteral("small"));
    // The text just stored is kept even when it alone is over the budget; the older ones make
    // room, so "small" goes.
    buffer.cacheContent(QString(4'194'305, u'b'), QStringLiteral("big")); // 8 MiB + 2 bytes
    EXPECT_EQ(buffer.cacheOrder(), QList<QString>{QStringLiteral("big")});
    EXPECT_EQ(buffer.currentBytes(), 4'194'305 * 2);
    buffer.cacheContent(QString(100, u'c'), QStringLiteral("next"));
    EXPECT_EQ(buffer.cacheOrder(), QList<QString>{QStringLiteral("next")}) << "the big text is evicted now";
    EXPECT_EQ(buffer.currentBytes(), 200);
    // Just inside the budget: both stay.
    buffer.cacheContent(QString(4'194'304 - 100, u'd'), QStringLiteral("fits"));
    EXPECT_EQ(buffer.cacheOrder().size(), 2);
    // (4,194,304 - 100) * 2 + 200 is 8,388,608, exactly the budget: a total equal to it evicts
    // nothing.
    EXPECT_EQ(buffer.currentBytes(), MarkdownEditorBuffer::byteBudget);
}

} // namespace
} // namespace vantle
