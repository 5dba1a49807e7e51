// The look each markdown style gets: fonts, colours, the code background per
// appearance, paragraph indents and spacing, and the length limit.

#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownTextAttributes.h"

#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace vantle {
namespace {

using Kind = MarkdownStyler::Style::Kind;

// A document styled the way the editor styles it.
struct Styled {
    // The highlighter member is already attached to the document when this body runs, so it sees
    // the text put in here and formatAt() can read the result straight away.
    explicit Styled(const QString& text, ColorScheme scheme = ColorScheme::dark) {
        doc.setDefaultFont(MarkdownTextAttributes::baseFont());
        doc.setPlainText(text);
        highlighter.setScheme(scheme);
    }

    // The layout format over UTF-16 offset `at` of block `block`.
    QTextCharFormat formatAt(int block, int at) const {
        // A number past the last paragraph gives an invalid block, which has no layout to read, so
        // callers must name a paragraph that exists.
        const QTextBlock b = doc.findBlockByNumber(block);
        // The highlighter leaves its character styling in the layout's format ranges, not in the
        // document's own formats. The block's format is the base, and each range covering `at` is
        // merged over it in list order, so where two ranges set the same property the later one
        // wins.
        QTextCharFormat merged = b.charFormat();
        for (const QTextLayout::FormatRange& range : b.layout()->formats())
            if (range.start <= at && at < range.start + range.length)
                merged.merge(range.format);
        return merged;
    }
    // Margins and indents are real block formats of the document, unlike the character styling, so
    // they are read without the layout.
    QTextBlockFormat paragraph(int block) const { return doc.findBlockByNumber(block).blockFormat(); }

    // Must stay declared before the highlighter, which is built with its address and has to be
    // destroyed first.
    QTextDocument doc;
    MarkdownHighlighter highlighter{&doc};
};

// Heading and quote markers are measured in the base font, which is what they are drawn in.
qreal baseWidth(const QString& text) { return QFontMetricsF(MarkdownTextAttributes::baseFont()).horizontalAdvance(text); }
// List markers are drawn in the medium weight, so a width taken in the base font would put the
// expected indent slightly off.
qreal markerWidth(const QString& text) {
    return QFontMetricsF(Fonts::system(15, QFont::Medium)).horizontalAdvance(text);
}

TEST(MarkdownTextAttributes, EachStyleGetsItsFontAndColour) {
    const ColorScheme dark = ColorScheme::dark;
    // Asks for a style's format directly, with no document or highlighter between, so a failure
    // here points at the style table and not at the parsing.
    auto attrs = [&](MarkdownStyler::Style style) { return MarkdownTextAttributes::attributesForStyle(style, dark); };
    EXPECT_EQ(attrs(MarkdownStyler::Style::heading(1)).font().pixelSize(), 28);
    EXPECT_EQ(attrs(MarkdownStyler::Style::heading(3)).font().pixelSize(), 20);
    EXPECT_EQ(attrs(MarkdownStyler::Style::heading(6)).font().pixelSize(), 15);
    EXPECT_EQ(attrs(MarkdownStyler::Style::heading(2)).font().weight(), QFont::Bold);
    EXPECT_EQ(attrs(MarkdownStyler::Style::of(Kind::bold)).font().weight(), QFont::Bold);
    EXPECT_TRUE(attrs(MarkdownStyler::Style::of(Kind::italic)).font().italic());
    EXPECT_TRUE(attrs(MarkdownStyler::Style::of(Kind::quote)).font().italic());
    const QFont boldItalic = attrs(MarkdownStyler::Style::of(Kind::boldItalic)).font();
    EXPECT_TRUE(boldItalic.italic() && boldItalic.weight() == QFont::Bold);
    const QTextCharFormat code = attrs(MarkdownStyler::Style::of(Kind::inlineCode));
    EXPECT_EQ(code.font().family(), QString::fromLatin1(Fonts::kMonospacedFamily));
    // The alpha is out of 255: 0.12 * 255 = 30.6, which rounds to 31.
    EXPECT_EQ(code.background().color(), QColor(255, 255, 255, 31));
    EXPECT_EQ(attrs(MarkdownStyler::Style::of(Kind::codeBlock)).font().pixelSize(), 14);
    const QTextCharFormat list = attrs(MarkdownStyler::Style::of(Kind::listMarker));
    EXPECT_EQ(list.font().weight(), QFont::Medium);
    EXPECT_EQ(list.foreground().color(), Theme::textPrimary().resolved(dark));
    // Compares whole formats, so a property added to only one of the two markers fails here.
    EXPECT_EQ(attrs(MarkdownStyler::Style::of(Kind::taskMarker)), list);
    EXPECT_TRUE(attrs(MarkdownStyler::Style::of(Kind::link)).fontUnderline());
    EXPECT_EQ(attrs(MarkdownStyler::Style::of(Kind::marker)).foreground().color(),
              Theme::textTertiary().resolved(dark));
    const QTextCharFormat front = attrs(MarkdownStyler::Style::of(Kind::frontmatter));
    EXPECT_EQ(front.font().pixelSize(), 12);
    EXPECT_EQ(front.foreground().color(), Theme::textTertiary().resolved(dark));
    // With no property set, merging this format changes nothing beneath it.
    EXPECT_TRUE(attrs(MarkdownStyler::Style::of(Kind::blankLine)).properties().isEmpty());
}

TEST(MarkdownTextAttributes, CodeBackgroundFollowsTheAppearance) {
    // Offset 3 is the `b` itself: `a` is 0, the space 1 and the opening backtick 2.
    Styled dark(QStringLiteral("a `b` c"), ColorScheme::dark);
    EXPECT_EQ(dark.formatAt(0, 3).background().color(), QColor(255, 255, 255, 31)); // white at 0.12
    Styled light(QStringLiteral("a `b` c"), ColorScheme::light);
    // 0.08 * 255 = 20.4, which rounds to 20.
    EXPECT_EQ(light.formatAt(0, 3).background().color(), QColor(0, 0, 0, 20)); // black at 0.08
    // Switching restyles the text in place.
    light.highlighter.setScheme(ColorScheme::dark);
    EXPECT_EQ(light.formatAt(0, 3).background().color(), QColor(255, 255, 255, 31));
}

TEST(MarkdownTextAttributes, HeadingMarkerSitsInTheMarginAndItsTextIsLarge) {
    Styled s(QStringLiteral("# Title\nbody"));
    EXPECT_EQ(s.formatAt(0, 0).font().pixelSize(), 15) << "the marker keeps the base font";
    EXPECT_EQ(s.formatAt(0, 0).foreground().color(), Theme::textTertiary().resolved(ColorScheme::dark));
    // Offset 2 is the `T`, the first unit after the marker and its space.
    EXPECT_EQ(s.formatAt(0, 2).font().pixelSize(), 28);
    EXPECT_EQ(s.formatAt(0, 2).font().weight(), QFont::Bold);
    const QTextBlockFormat heading = s.paragraph(0);
    EXPECT_DOUBLE_EQ(heading.leftMargin(), 34);
    // The text indent is negative by the width of the marker. The first line therefore starts left
    // of the margin, and the title's own text begins at 34, level with the body below it.
    EXPECT_NEAR(heading.leftMargin() + heading.textIndent(), 34 - baseWidth(QStringLiteral("# ")), 1e-6);
    EXPECT_DOUBLE_EQ(heading.topMargin(), 24);
    EXPECT_DOUBLE_EQ(heading.bottomMargin(), 6);
    const QTextBlockFormat body = s.paragraph(1);
    EXPECT_DOUBLE_EQ(body.leftMargin(), 34);
    EXPECT_DOUBLE_EQ(body.textIndent(), 0);
    EXPECT_DOUBLE_EQ(body.bottomMargin(), 10);
}

TEST(MarkdownTextAttributes, ParagraphsOfListsQuotesBlankLinesAndFrontmatter) {
    // Paragraph numbers used below: 0 to 2 frontmatter, 3 the bullet, 4 and 5 the numbered items,
    // 6 the blank line, 7 the quote, 8 to 10 the fenced code with its empty line at 9.
    Styled s(QStringLiteral("---\ntitle: x\n---\n- item\n10. item\n1. item\n\n> q\n```\n\n```"));
    const QTextBlockFormat front = s.paragraph(1);
    EXPECT_DOUBLE_EQ(front.bottomMargin(), 2);
    EXPECT_DOUBLE_EQ(front.lineHeight(), 2);
    const QTextBlockFormat bullet = s.paragraph(3);
    EXPECT_DOUBLE_EQ(bullet.leftMargin() + bullet.textIndent(), 50) << "first line";
    // The left margin places the wrapped lines and the indent pulls only the first one back, so
    // wrapped text lines up after the marker and not under it.
    EXPECT_NEAR(bullet.leftMargin(), 50 + markerWidth(QStringLiteral("- ")), 1e-6) << "wrapped lines";
    EXPECT_GT(s.paragraph(4).leftMargin(), s.paragraph(5).leftMargin()) << "10. indents more than 1.";
    const QTextBlockFormat blank = s.paragraph(6);
    EXPECT_DOUBLE_EQ(blank.bottomMargin(), 0);
    EXPECT_DOUBLE_EQ(blank.lineHeight(), 0);
    const QTextBlockFormat quote = s.paragraph(7);
    // A quote hangs its marker in the margin as a heading does, so the quoted text starts at 34.
    EXPECT_NEAR(quote.leftMargin() + quote.textIndent(), 34 - baseWidth(QStringLiteral("> ")), 1e-6);
    EXPECT_TRUE(s.formatAt(7, 2).font().italic());
    EXPECT_DOUBLE_EQ(s.paragraph(9).bottomMargin(), 10) << "a blank line in code keeps the base paragraph";
}

TEST(MarkdownTextAttributes, LinksAreUnderlinedWithDimmedSyntax) {
    Styled s(QStringLiteral("[text](http://x)"));
    EXPECT_TRUE(s.formatAt(0, 2).fontUnderline());
    // formatAt() merges every range over the offset, so a missing brush means that none of them
    // sets a colour.
    EXPECT_FALSE(s.formatAt(0, 2).hasProperty(QTextFormat::ForegroundBrush)) << "keeps the label colour";
    // These are the two square brackets, a unit inside the address and the closing parenthesis.
    for (int at : {0, 5, 8, 15})
        EXPECT_EQ(s.formatAt(0, at).foreground().color(), Theme::textTertiary().resolved(ColorScheme::dark)) << at;
}

TEST(MarkdownTextAttributes, BoldInsideAHeadingTakesTheBoldFont) {
    Styled s(QStringLiteral("# **T**"));
    // The bold style brings a complete font at the base size, so it replaces the heading's 28
    // pixels and does not just add weight to them.
    EXPECT_EQ(s.formatAt(0, 4).font().pixelSize(), 15);
    EXPECT_EQ(s.formatAt(0, 2).font().pixelSize(), 28) << "its markers keep the heading font";
    // The marker style adds its colour over the heading's font, which is why size and dimming are
    // both seen at offset 2.
    EXPECT_EQ(s.formatAt(0, 2).foreground().color(), Theme::textTertiary().resolved(ColorScheme::dark));
}

TEST(MarkdownTextAttributes, TheLengthLimitIsTwoHundredThousandUnits) {
    const QString line = QStringLiteral("**b** ");
    // One repeat more than the division gives makes up for its remainder: 200,000 / 6 is 33,333,
    // and 33,334 repeats make 200,004 units, which are then cut to the exact length.
    auto text = [&](qsizetype length) {
        QString t = line.repeated(length / line.size() + 1);
        t.truncate(length);
        return t;
    };
    Styled atLimit(text(200'000));
    EXPECT_EQ(atLimit.formatAt(0, 2).font().weight(), QFont::Bold);
    // One unit over the limit leaves even the start of the text unstyled: the limit applies to the
    // whole text and is not a point where styling stops.
    Styled over(text(200'001));
    EXPECT_NE(over.formatAt(0, 2).font().weight(), QFont::Bold);
    EXPECT_FALSE(over.formatAt(0, 0).hasProperty(QTextFormat::ForegroundBrush)); // markers not dimmed

    // Growing past the limit keeps what was there.
    Styled grown(text(200'000));
    const QList<QTextLayout::FormatRange> before = grown.doc.firstBlock().layout()->formats();
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(before.isEmpty());
    QTextCursor end(&grown.doc);
    end.movePosition(QTextCursor::End);
    // Inserting at the very end shifts no earlier offset, so the ranges can be compared as they
    // stand.
    end.insertText(QStringLiteral("x"));
    EXPECT_EQ(grown.doc.firstBlock().layout()->formats(), before);

    // An empty document still holds one empty block, yet it must not count as styled.
    Styled empty(QString{});
    EXPECT_EQ(empty.highlighter.styledBlockCount(), 0);
}

// A paragraph of thousands of characters is laid out again on every key:
// from the long-paragraph length on, its text (styled or not) skips the
// font's optional shaping; shorter ones keep it.
TEST(MarkdownTextAttributes, LongParagraphsSkipOptionalShaping) {
    const QString words = QStringLiteral("plain words and **bold** ones ");
    // The last length that keeps shaping and the first that skips it, so an off-by-one in the
    // comparison shows up.
    for (const qsizetype length :
         {MarkdownTextAttributes::longParagraphLength - 1, MarkdownTextAttributes::longParagraphLength}) {
        QString line = words.repeated(length / words.size() + 1);
        line.truncate(length);
        // The long paragraph is block 1, between two short ones that must stay as they are: the
        // choice is made per paragraph, not per document.
        Styled styled(QStringLiteral("# Title\n") + line + QStringLiteral("\nshort **one**"));
        const bool skips = length >= MarkdownTextAttributes::longParagraphLength;
        const qsizetype bold = line.indexOf(QStringLiteral("bold"));
        // Makes sure the offset lies in a span that really is styled before the shaping flag is
        // read there.
        ASSERT_EQ(styled.formatAt(1, int(bold)).font().weight(), QFont::Bold);
        // Plain text at the start, the bold word, and the last unit, so a flag set only on styled
        // spans or only on part of the paragraph fails.
        for (const int at : {0, int(bold), int(length - 1)}) {
            EXPECT_EQ(bool(styled.formatAt(1, at).fontStyleStrategy() & QFont::PreferNoShaping), skips)
                << length << " at " << at;
        }
        // Offset 3 falls in the heading's title in block 0 and in plain text in block 2.
        for (const int block : {0, 2})
            EXPECT_FALSE(styled.formatAt(block, 3).fontStyleStrategy() & QFont::PreferNoShaping) << block;
    }
}

} // namespace
} // namespace vantle
