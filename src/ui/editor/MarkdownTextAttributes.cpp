/*
 * Turns a markdown style into Qt formats for the highlighter: what its characters look like and,
 * for some kinds, how its paragraph is indented and spaced. Character formats name only the
 * properties a style sets, so those of overlapping runs can be merged. Paragraph formats go
 * through one helper, with the first line moved left by the measured width of its marker. Most
 * fonts and the measured quote and heading formats are made once, at first use, which must come
 * after the application object exists.
 */
#include "MarkdownTextAttributes.h"

#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>

#include <algorithm>

namespace vantle {

namespace {

using Kind = MarkdownStyler::Style::Kind;

// Takes both indents from the column's edge, while Qt counts the text indent from the left margin.
// A first line at 50 with the rest at 62 becomes a margin of 62 and an indent of -12.
QTextBlockFormat paragraph(qreal firstLineHeadIndent, qreal headIndent, qreal lineSpacing, qreal paragraphSpacing,
                           qreal spacingBefore) {
    QTextBlockFormat format;
    format.setLeftMargin(headIndent);
    format.setTextIndent(firstLineHeadIndent - headIndent);
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(paragraphSpacing);
    format.setTopMargin(spacingBefore);
    return format;
}

qreal baseWidth(const QString& text) { return QFontMetricsF(MarkdownTextAttributes::baseFont()).horizontalAdvance(text); }

const QFont& italicFont() {
    static const QFont font = [] {
        QFont f = Fonts::system(15);
        f.setItalic(true);
        return f;
    }();
    return font;
}

const QFont& boldItalicFont() {
    static const QFont font = [] {
        QFont f = Fonts::system(15, QFont::Bold);
        f.setItalic(true);
        return f;
    }();
    return font;
}

// Levels outside 1 to 6 take the nearest size: 0 gives 28 and 9 gives 15. Level 6 is as large as
// body text and stands out by weight alone.
const QFont& headingFont(int level) {
    static const QList<QFont> fonts = [] {
        QList<QFont> made;
        for (int size : {28, 24, 20, 17, 16, 15})
            made << Fonts::system(size, QFont::Bold);
        return made;
    }();
    return fonts[std::clamp(level, 1, 6) - 1];
}

// 13.5 points; pixel sizes are whole, so this one is given in points at the
// desktop's 96 dots per inch.
const QFont& inlineCodeFont() {
    static const QFont font = [] {
        QFont f = Fonts::monospaced(14);
        // Gives 10.125 points, which replaces the whole pixel size set above.
        f.setPointSizeF(13.5 * 72.0 / 96.0);
        return f;
    }();
    return font;
}

} // namespace

const QFont& MarkdownTextAttributes::baseFont() {
    static const QFont font = Fonts::system(15);
    return font;
}

QColor MarkdownTextAttributes::labelColor(ColorScheme scheme) { return Theme::textPrimary().resolved(scheme); }

QColor MarkdownTextAttributes::tertiaryLabelColor(ColorScheme scheme) {
    return Theme::textTertiary().resolved(scheme);
}

QColor MarkdownTextAttributes::codeBackground(ColorScheme scheme) {
    // The alpha is a share of 255: 0.12 × 255 = 30.6, rounded to 31, and 0.08 × 255 = 20.4,
    // rounded to 20.
    return scheme == ColorScheme::dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 20); // 0.12 and 0.08
}

// FontPropertiesSpecifiedOnly copies just what the font sets explicitly. Copying all of its
// properties would also write "not underlined", and a bold run merged after a link would take the
// link's underline away.
QTextCharFormat MarkdownTextAttributes::attributesForStyle(const MarkdownStyler::Style& style, ColorScheme scheme) {
    QTextCharFormat format;
    switch (style.kind) {
    case Kind::heading:
        format.setFont(headingFont(style.level), QTextCharFormat::FontPropertiesSpecifiedOnly);
        break;
    case Kind::bold:
        format.setFont(Fonts::system(15, QFont::Bold), QTextCharFormat::FontPropertiesSpecifiedOnly);
        break;
    case Kind::italic:
    case Kind::quote:
        format.setFont(italicFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        break;
    case Kind::boldItalic:
        format.setFont(boldItalicFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        break;
    case Kind::inlineCode:
        format.setFont(inlineCodeFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setBackground(codeBackground(scheme));
        break;
    case Kind::codeBlock:
        format.setFont(Fonts::monospaced(14), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setBackground(codeBackground(scheme));
        break;
    // listParagraph() measures the marker in this same font; change both together, or wrapped
    // lines no longer meet the text after the marker.
    case Kind::listMarker:
    case Kind::taskMarker:
        format.setFont(Fonts::system(15, QFont::Medium), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setForeground(labelColor(scheme));
        break;
    case Kind::link:
        format.setFontUnderline(true);
        break;
    // Only the colour is set, so dimmed syntax keeps the font and background of the runs it is
    // merged with.
    case Kind::marker:
        format.setForeground(tertiaryLabelColor(scheme));
        break;
    case Kind::frontmatter:
        format.setFont(Fonts::monospaced(12), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setForeground(tertiaryLabelColor(scheme));
        break;
    // Adds nothing to the characters; a blank line differs only in its paragraph format.
    case Kind::blankLine:
        break;
    }
    return format;
}

QTextBlockFormat MarkdownTextAttributes::baseParagraph() { return paragraph(34, 34, 6, 10, 0); }
QTextBlockFormat MarkdownTextAttributes::blankLineParagraph() { return paragraph(34, 34, 0, 0, 0); }
QTextBlockFormat MarkdownTextAttributes::frontmatterParagraph() { return paragraph(34, 34, 2, 2, 0); }

QTextBlockFormat MarkdownTextAttributes::quoteParagraph() {
    // The first line starts left of the text column by the width of the marker: if that is 14, at
    // 20 with a text indent of -14. A marker wider than 34 starts at 0, not outside the column.
    static const QTextBlockFormat format = paragraph(std::max<qreal>(34 - baseWidth(QStringLiteral("> ")), 0), 34, 6, 10, 0);
    return format;
}

QTextBlockFormat MarkdownTextAttributes::headingParagraph(int level) {
    static const QList<QTextBlockFormat> formats = [] {
        // Space above levels 1 to 6. The layout uses the larger of this and the margin below the
        // paragraph before, so after body text with its 10, level 1 stands 24 away and level 5,
        // with 8, still 10.
        const qreal before[] = {24, 18, 14, 10, 8, 8};
        QList<QTextBlockFormat> made;
        for (int n = 1; n <= 6; ++n) {
            const qreal w = baseWidth(QString(n, u'#') + u' ');
            made << paragraph(std::max<qreal>(34 - w, 0), 34, 4, 6, before[n - 1]);
        }
        return made;
    }();
    return formats[std::clamp(level, 1, 6) - 1];
}

// Measured at each call, since the marker varies: its leading white space counts too, so a deeper
// item gets a larger margin. A marker 12 wide gives a margin of 62 and a first line at 50.
QTextBlockFormat MarkdownTextAttributes::listParagraph(const QString& marker) {
    const qreal m = QFontMetricsF(Fonts::system(15, QFont::Medium)).horizontalAdvance(marker);
    return paragraph(listIndent, listIndent + m, 6, 4, 0);
}

std::optional<QTextBlockFormat> MarkdownTextAttributes::paragraphForStyle(const MarkdownStyler::Style& style,
                                                                         const QString& text) {
    switch (style.kind) {
    case Kind::quote:
        return quoteParagraph();
    case Kind::listMarker:
    case Kind::taskMarker:
        return listParagraph(text);
    case Kind::frontmatter:
        return frontmatterParagraph();
    case Kind::blankLine:
        return blankLineParagraph();
    case Kind::heading:
        return headingParagraph(style.level);
    // These kinds style characters only; the highlighter then keeps the format it has so far,
    // which is the base one unless an earlier run set another.
    default:
        return std::nullopt;
    }
}

} // namespace vantle
