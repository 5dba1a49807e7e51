#pragma once

#include <QPlainTextDocumentLayout>

namespace vantle {

// The editor's paragraph layout. A plain text view lays out only the
// paragraphs it shows, so a long note opens and takes keys as fast as a
// short one; its own layout ignores paragraph formats, so this one places
// each paragraph's lines as the rich text layout would: the text column
// centred in the view, left margin, first-line indent, the spacing added
// between lines, and the larger of a paragraph's top margin and the bottom
// margin of the one before it.
class MarkdownBlockLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit MarkdownBlockLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The space either side of the text column, for the view's width.
    qreal horizontalInset() const;
    // Where `block`'s first line starts, relative to its bounding rectangle.
    QPointF firstLineOrigin(const QTextBlock& block) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    qreal viewWidth() const;
    qreal scale() const;
    bool isPlaced(const QTextBlock& block) const;
    void place(const QTextBlock& block) const;
    // The bottom of the block's last line, before any margin below it.
    qreal linesBottom(const QTextBlock& block) const;
    void reportLineCount() const;

    mutable bool m_reporting = false;
    mutable bool m_reportAgain = false;
    int m_blockCount = 0;
};

} // namespace vantle
