#include "ParagraphPieces.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <vector>

namespace vantle {

namespace {

// The block format's mark of a piece that goes on with the paragraph before it.
constexpr int kContinuesProperty = QTextFormat::UserProperty + 0x50;

// What QTextCursor::insertText() takes as the end of a paragraph.
bool endsParagraph(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// Whether a piece that holds `length` characters, `c` the last, ends after it.
bool endsPiece(QChar c, int length) {
    if (length >= ParagraphPieces::kLength)
        return !c.isHighSurrogate() && c != QChar(0x200D);
    return length >= ParagraphPieces::kBreakAfter && (c == u' ' || c == u'\t');
}

// Where in the selection's text the cuts stand, in order.
std::vector<qsizetype> cutsIn(const QTextCursor& selection) {
    std::vector<qsizetype> cuts;
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    const QTextDocument* document = selection.document();
    for (QTextBlock block = document->findBlock(start).next(); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (ParagraphPieces::continues(block))
            cuts.push_back(block.position() - 1 - start);
    }
    return cuts;
}

} // namespace

void ParagraphPieces::insert(QTextCursor& cursor, QStringView text, const QTextCharFormat& format) {
    int length = cursor.positionInBlock();
    qsizetype from = 0;
    auto flush = [&](qsizetype to) {
        if (to > from)
            cursor.insertText(text.sliced(from, to - from).toString(), format);
        from = to;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (endsParagraph(c)) {
            flush(i);
            // "\r\n" is one line break, as insertText() reads it.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            // A paragraph of its own: not the piece's mark.
            cursor.insertBlock(QTextBlockFormat(), format);
            from = i + 1;
            length = 0;
            continue;
        }
        if (!endsPiece(c, ++length))
            continue;
        flush(i + 1);
        QTextBlockFormat piece;
        piece.setProperty(kContinuesProperty, true);
        cursor.insertBlock(piece, format);
        length = 0;
    }
    flush(text.size());
}

bool ParagraphPieces::continues(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesProperty);
}

QString ParagraphPieces::selectedText(const QTextCursor& selection) {
    const QString text = selection.selectedText();
    QString plain;
    plain.reserve(text.size());
    qsizetype from = 0;
    for (const qsizetype cut : cutsIn(selection)) {
        plain += QStringView(text).sliced(from, cut - from);
        from = cut + 1;
    }
    plain += QStringView(text).sliced(from);
    // As QTextDocument::toPlainText() gives a document's text.
    for (QChar& c : plain) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return plain;
}

QMimeData* ParagraphPieces::mimeData(const QTextCursor& selection) {
    auto* data = new QMimeData;
    if (!selection.hasSelection())
        return data;
    QTextDocument copy;
    QTextCursor at(&copy);
    at.insertFragment(QTextDocumentFragment(selection));
    // The fragment holds the selection's characters one for one: its cuts
    // are joined from the last on.
    const std::vector<qsizetype> cuts = cutsIn(selection);
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        at.setPosition(int(*cut));
        at.deleteChar();
    }
    data->setHtml(copy.toHtml());
    data->setText(selectedText(selection));
    return data;
}

} // namespace vantle
