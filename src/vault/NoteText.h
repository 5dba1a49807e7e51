#pragma once

#include <QList>
#include <QString>

namespace vantle {

// A note's text as the editor shows it and the index reads it (line feeds,
// no byte-order mark), and what its file holds around that text: the mark,
// and each line's own end. Written back, the lines that did not change keep
// their ends, so a save changes the file only where the text changed.
class NoteText {
public:
    enum class End : quint8 { lf, crlf, cr, paragraphSeparator };

    NoteText() = default;

    // The decoded content of a file; a leading U+FEFF is its byte-order
    // mark, and CR LF, CR and U+2029 end lines as LF does.
    static NoteText fromFile(const QString& content);

    const QString& text() const { return m_text; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    // The end of each line but the last, in order: one per line feed of text().
    const QList<End>& ends() const { return m_ends; }

    // The content for the file: the mark and every line's own end.
    QString toFile() const;

    // `text` (line feeds, no mark) in this note's place. A line it keeps
    // keeps its end; a new or changed line takes the end of the old line it
    // stands in for, else of the line above it; the mark stays.
    NoteText edited(const QString& text) const;

private:
    QString m_text;
    bool m_byteOrderMark = false;
    QList<End> m_ends;
};

} // namespace vantle
