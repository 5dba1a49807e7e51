#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vantle {

// The scanner behind the live-styled editor: the markdown elements of a text
// as a flat list of styled runs, and what Return continues on a list line.
// Pure functions; ranges are UTF-16 offsets of the whole text.
class MarkdownStyler {
public:
    MarkdownStyler() = delete;

    struct Style {
        enum class Kind : quint8 {
            heading,
            bold,
            italic,
            boldItalic,
            inlineCode,
            codeBlock,
            quote,
            listMarker,
            taskMarker,
            link,
            marker,
            frontmatter,
            blankLine,
        };
        Kind kind = Kind::marker;
        int level = 0; // headings only, 1 to 6

        static Style heading(int level) { return {Kind::heading, level}; }
        static Style of(Kind kind) { return {kind, 0}; }
        friend bool operator==(const Style& a, const Style& b) {
            return a.kind == b.kind && (a.kind != Kind::heading || a.level == b.level);
        }
    };

    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        qsizetype end() const { return location + length; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    struct Run {
        Range range;
        Style style;
        friend bool operator==(const Run&, const Run&) = default;
    };

    // Multi-line state carried from one line to the next.
    enum class BlockState : quint8 { normal, frontmatter, codeBlock };

    struct ListContinuation {
        enum class Kind : quint8 { none, endList, prefix };
        Kind kind = Kind::none;
        QString prefix;

        friend bool operator==(const ListContinuation&, const ListContinuation&) = default;
    };

    // The runs of a whole text, line by line in document order.
    static QList<Run> styledRuns(const QString& text);

    // The runs of a stretch of lines that begins at `location` of the whole
    // text, entered in `state`; `atStart` when it begins the document (only
    // there can frontmatter open). With `followedByBreak`, a line break comes
    // right after the stretch, so a stretch ending in a terminator (or an
    // empty one) has one more, empty line. Returns the state after it.
    static BlockState styleLines(QStringView text, qsizetype location, BlockState state, bool atStart,
                                 bool followedByBreak, QList<Run>& runs);

    // One line's block structure, then its inline runs.
    static void styleLine(QStringView line, qsizetype location, qsizetype length, QList<Run>& runs);
    // One line's code spans, emphasis and links.
    static void styleInline(QStringView line, qsizetype location, QList<Run>& runs);

    // What Return on `line` (its trailing line feed removed) does.
    static ListContinuation listContinuation(QStringView line);

    // The line trimmed of space separators and tabs.
    static QStringView trimmed(QStringView line);
};

} // namespace vantle
