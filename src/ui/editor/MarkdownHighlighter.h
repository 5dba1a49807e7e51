#pragma once

#include "ui/components/ColorScheme.h"
#include "ui/editor/core/MarkdownStyler.h"

#include <QHash>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vantle {

// Applies the styler's runs to a text document as layout formats, so
// styling never enters the document's text or undo history, and only the
// paragraphs an edit touched (and those whose code-fence or frontmatter
// state it changed) are styled again. Paragraph formats are set on the
// blocks directly.
class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit MarkdownHighlighter(QTextDocument* document, ColorScheme scheme = ColorScheme::dark);

    ColorScheme scheme() const { return m_scheme; }
    // Restyles the whole text for the appearance (the code background
    // depends on it).
    void setScheme(ColorScheme scheme);

    // True while it changes the document's paragraph formats; changes the
    // document reports meanwhile are not edits.
    bool isStyling() const { return m_styling; }
    // How many paragraphs were styled since the count was last reset.
    int styledBlockCount() const { return m_styledBlocks; }
    void resetStyledBlockCount() { m_styledBlocks = 0; }

protected:
    void highlightBlock(const QString& text) override;

private:
    const QTextCharFormat& attributes(const MarkdownStyler::Style& style);
    void keepFormats();

    ColorScheme m_scheme;
    QHash<int, QTextCharFormat> m_attributes;
    bool m_styling = false;
    int m_styledBlocks = 0;
};

} // namespace vantle
