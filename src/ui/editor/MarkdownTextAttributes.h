#pragma once

#include "ui/components/ColorScheme.h"
#include "ui/editor/core/MarkdownStyler.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace vantle {

// The editor's look: the character formats of each markdown style and the
// paragraph formats of headings, lists, quotes, frontmatter and blank lines.
// The characters are never changed; syntax is only dimmed.
class MarkdownTextAttributes {
public:
    MarkdownTextAttributes() = delete;

    // Texts longer than this are left unstyled.
    static constexpr qsizetype maximumStyledLength = 200'000;
    // Paragraphs at least this long are drawn without the font's optional
    // shaping (kerning, ligatures): shaping tens of thousands of characters
    // again on every key would hold the window. Scripts that need shaping
    // keep it.
    static constexpr qsizetype longParagraphLength = 4'096;
    static constexpr qreal headIndent = 34;
    static constexpr qreal listIndent = 50;

    static const QFont& baseFont();
    static QColor labelColor(ColorScheme scheme);
    static QColor tertiaryLabelColor(ColorScheme scheme);
    // The background of code: white at 0.12 in the dark appearance, black at
    // 0.08 in the light one.
    static QColor codeBackground(ColorScheme scheme);

    // The attributes a run of `style` adds; empty for blank lines.
    static QTextCharFormat attributesForStyle(const MarkdownStyler::Style& style, ColorScheme scheme);

    // Paragraph formats (left margin = head indent; the first line starts
    // at left margin + text indent).
    static QTextBlockFormat baseParagraph();
    static QTextBlockFormat blankLineParagraph();
    static QTextBlockFormat frontmatterParagraph();
    static QTextBlockFormat quoteParagraph();
    static QTextBlockFormat headingParagraph(int level);
    // A list or task item whose marker (white space, bullet or number and
    // blank) is `marker`: wrapped lines line up after the marker.
    static QTextBlockFormat listParagraph(const QString& marker);

    // The paragraph format a run of `style` sets, if any; `text` is the run's
    // text (the marker of a list item).
    static std::optional<QTextBlockFormat> paragraphForStyle(const MarkdownStyler::Style& style, const QString& text);
};

} // namespace vantle
