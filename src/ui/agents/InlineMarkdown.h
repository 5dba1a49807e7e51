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
// a paragraph (a blank line); a fence that opens a line and never closes runs
// to the end of the text, as a fenced block does. Any other span closes
// within kSpanLimit characters of its start or stays literal, so that a
// growing text is settled a bounded way behind its end, also inside one long
// line. Only web addresses are links ("[label](https://…)", "<https://…>" and
// bare ones): a link to anything else shows its label as text.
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

    static constexpr qsizetype kSpanLimit = 2000;

    // What the text before a part leaves for reading the part: where a text
    // read in parts goes on.
    struct Resume {
        Resume(qsizetype fence = 0, QChar before = {}) : fence(fence), before(before) {}
        // The part starts inside a code fence of that many backticks.
        qsizetype fence = 0;
        // The character before the part on its line; none at a line's start.
        QChar before;

        bool operator==(const Resume&) const = default;
    };

    static QList<Run> parse(QStringView text, Resume from = {});
    // How much of `text`, from its start, no text added after it can read
    // differently: up to the first construct that more text could still
    // close, ending after a line break or a character that is not blank.
    // parse() of that part, then of the rest (from `after`, what that part
    // leaves), reads as parse() of the whole. Lets a growing text be read
    // (and laid out) only where it grows, however long its line.
    static qsizetype settledLength(QStringView text, Resume from = {}, Resume* after = nullptr);
    // Whether a link's destination is drawn as a link: an http or https
    // address with a host, the only kind that opens.
    static bool isWebAddress(const QString& destination);
    // The runs' texts joined: what the reader sees.
    static QString plainText(const QList<Run>& runs);
};

} // namespace vantle
