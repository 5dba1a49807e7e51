#pragma once

#include <QString>
#include <QStringView>

class QMimeData;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;

namespace vantle {

// A paragraph of a document kept in pieces of bounded length: text is
// inserted with every paragraph longer than kLength cut into blocks that
// continue one another, so that a paragraph that only grows (an agent that
// streams without line breaks) has only its last piece laid out again, and
// no layout, hit test or caret query ever takes a whole megabyte-long line.
// A piece ends after the first blank once it holds kBreakAfter characters,
// else at kLength (never inside a surrogate pair or after a joiner): where
// a cut falls depends only on the text before it, so a text inserted in
// parts is cut exactly as the whole. The cuts are no text: copying and
// reading the document leave them out.
class ParagraphPieces {
public:
    static constexpr int kLength = 2048;
    static constexpr int kBreakAfter = kLength * 3 / 4;

    // Inserts `text` at `cursor` in `format`; its line breaks end paragraphs.
    static void insert(QTextCursor& cursor, QStringView text, const QTextCharFormat& format);
    // Whether `block` goes on with the paragraph of the block before it.
    static bool continues(const QTextBlock& block);
    // The selected text, its paragraphs ended by line feeds, without cuts.
    static QString selectedText(const QTextCursor& selection);
    // What a copy of the selection holds: its plain text and its HTML,
    // without cuts.
    static QMimeData* mimeData(const QTextCursor& selection);
};

} // namespace vantle
