#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace vantle {

// Reads the inline syntax of markdown (emphasis, strong, strikethrough, code
// spans, links, backslash escapes) into runs of plain text with a style.
// Block syntax is not read: headings, lists and quotes stay as typed, and so
// do line breaks and white space. HTML is never interpreted: tags and
// entities are text like any other. A construct that does not close stays
// literal; only the marks of those that do (and escaping backslashes) go.
// Nothing but a code fence (three backticks or more) reaches past the end of
// a paragraph (a blank line).
class InlineMarkdown {
public:
    struct Run {
        QString text;
        bool strong = false;
        bool emphasis = false;
        bool strikethrough = false;
        bool code = false;
        // The link's destination; empty outside a link.
        QString link;

        bool operator==(const Run&) const = default;
    };

    static QList<Run> parse(QStringView text);
    // How much of `text`, from its start, no text added after it can read
    // differently: whole lines, up to the first construct that more text
    // could still close. parse() of that part, then of the rest, reads as
    // parse() of the whole. Lets a growing text be read (and laid out) only
    // where it grows.
    static qsizetype settledLength(QStringView text);
    // The runs' texts joined: what the reader sees.
    static QString plainText(const QList<Run>& runs);
};

} // namespace vantle
