#include "InlineMarkdown.h"

#include <optional>

namespace vantle {

namespace {

using Run = InlineMarkdown::Run;

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

qsizetype runLength(QStringView s, qsizetype at, QChar c) {
    qsizetype end = at;
    while (end < s.size() && s[end] == c)
        ++end;
    return end - at;
}

// Whether the line feed at `at` ends a paragraph: the line after it holds
// nothing but blanks and is itself ended. Unknown (false) while it is not.
bool endsParagraph(QStringView s, qsizetype at) {
    if (s[at] != QLatin1Char('\n'))
        return false;
    for (qsizetype j = at + 1; j < s.size(); ++j) {
        if (s[j] == QLatin1Char('\n'))
            return true;
        if (s[j] != QLatin1Char(' ') && s[j] != QLatin1Char('\t'))
            return false;
    }
    return false;
}

// Where a construct opened in the text ends, if it does.
struct Close {
    std::optional<qsizetype> at;
    // The answer rests on the text's end: more text may change it.
    bool open = false;
};

// The end of a code span opened by `width` backticks at `at`. Spans of one
// or two backticks stay in their paragraph; wider ones (fences) may cross.
Close codeSpanClose(QStringView s, qsizetype at, qsizetype width, bool withinParagraph) {
    qsizetype j = at + width;
    while (j < s.size()) {
        if (withinParagraph && endsParagraph(s, j))
            return {};
        if (s[j] != QLatin1Char('`')) {
            ++j;
            continue;
        }
        const qsizetype n = runLength(s, j, QLatin1Char('`'));
        // A run at the very end may still grow.
        const bool atEnd = j + n == s.size();
        if (n == width)
            return {j, atEnd};
        j += n;
    }
    return {std::nullopt, true};
}

// Where a run of `width` copies of `c` closes the span opened at `from`:
// preceded by a non-blank, and for "_" not followed by a letter or digit.
// Escapes and code spans in between are skipped; a paragraph's end stops it.
Close delimiterClose(QStringView s, qsizetype from, QChar c, qsizetype width) {
    // Whether a code span skipped on the way rests on the text's end.
    bool open = false;
    qsizetype j = from;
    while (j < s.size()) {
        const QChar ch = s[j];
        if (endsParagraph(s, j))
            return {std::nullopt, open};
        if (ch == QLatin1Char('\\') && j + 1 < s.size()) {
            j += 2;
            continue;
        }
        if (ch == QLatin1Char('`')) {
            const qsizetype n = runLength(s, j, ch);
            const Close close = codeSpanClose(s, j, n, true);
            open = open || close.open;
            j = close.at ? *close.at + n : j + n;
            continue;
        }
        if (ch != c) {
            ++j;
            continue;
        }
        const qsizetype n = runLength(s, j, c);
        // At the very end, the run may still grow or a word follow it.
        const bool atEnd = j + n == s.size();
        const bool afterText = j > from && !s[j - 1].isSpace();
        const bool wordFollows = !atEnd && s[j + n].isLetterOrNumber();
        if (n >= width && afterText && !(c == QLatin1Char('_') && wordFollows))
            return {j + (n - width), open || atEnd};
        j += n;
    }
    return {std::nullopt, true};
}

// The position of the "]" that closes the "[" at `at`, minding nesting and
// escapes, within the paragraph.
Close bracketClose(QStringView s, qsizetype at) {
    int depth = 0;
    for (qsizetype j = at; j < s.size(); ++j) {
        const QChar ch = s[j];
        if (endsParagraph(s, j))
            return {};
        if (ch == QLatin1Char('\\')) {
            ++j;
        } else if (ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(']')) {
            if (--depth == 0)
                return {j, false};
        }
    }
    return {std::nullopt, true};
}

class Parser {
public:
    explicit Parser(QList<Run>& out) : m_out(out) {}

    // Where more text could no longer change what was read: the end of the
    // last line read before the first construct that more text could still
    // close (or widen).
    qsizetype settled() const { return m_settled; }

    void parse(QStringView s, const Run& style) {
        // Only the whole text's own level can be left open: a span's inside
        // is bounded by the span.
        const bool top = m_depth++ == 0;
        QString plain;
        auto flush = [&] {
            if (!plain.isEmpty())
                emitRun(plain, style);
            plain.clear();
        };
        auto leftOpen = [&] {
            if (top)
                m_open = true;
        };
        qsizetype i = 0;
        for (;;) {
            if (top && !m_open && i > 0 && s[i - 1] == QLatin1Char('\n'))
                m_settled = i;
            if (i >= s.size())
                break;
            const QChar c = s[i];
            if (c == QLatin1Char('\\') && i + 1 == s.size())
                leftOpen();
            if (c == QLatin1Char('\\') && i + 1 < s.size() && isAsciiPunctuation(s[i + 1])) {
                plain += s[i + 1];
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                const qsizetype n = runLength(s, i, c);
                const Close close = codeSpanClose(s, i, n, n < 3);
                if (close.at) {
                    flush();
                    QString code = s.mid(i + n, *close.at - i - n).toString();
                    if (code.size() >= 2 && code.front() == QLatin1Char(' ') && code.back() == QLatin1Char(' ') &&
                        !code.trimmed().isEmpty())
                        code = code.mid(1, code.size() - 2);
                    Run codeStyle = style;
                    codeStyle.code = true;
                    emitRun(code, codeStyle);
                    i = *close.at + n;
                } else {
                    if (close.open)
                        leftOpen();
                    plain += s.mid(i, n).toString();
                    i += n;
                }
                continue;
            }
            if (c == QLatin1Char('~') && i + 1 == s.size())
                leftOpen();
            if (c == QLatin1Char('*') || c == QLatin1Char('_') ||
                (c == QLatin1Char('~') && i + 1 < s.size() && s[i + 1] == QLatin1Char('~'))) {
                bool open = false;
                const auto consumed = delimited(s, i, style, flush, open);
                if (open)
                    leftOpen();
                if (consumed) {
                    i = *consumed;
                    continue;
                }
                const qsizetype n = runLength(s, i, c);
                plain += s.mid(i, n).toString();
                i += n;
                continue;
            }
            if (c == QLatin1Char('[')) {
                bool open = false;
                const auto consumed = link(s, i, style, flush, open);
                if (open)
                    leftOpen();
                if (consumed) {
                    i = *consumed;
                    continue;
                }
            }
            plain += c;
            ++i;
        }
        flush();
        --m_depth;
    }

private:
    // Emphasis, strong or strikethrough opened at `at`; the index after it
    // when it closes. `open`: more text could still change the reading.
    template <typename Flush>
    std::optional<qsizetype> delimited(QStringView s, qsizetype at, const Run& style, Flush& flush, bool& open) {
        const QChar c = s[at];
        const qsizetype n = runLength(s, at, c);
        // The run, and whether it opens, depend on what follows it.
        if (at + n >= s.size()) {
            open = true;
            return std::nullopt;
        }
        // An opener is followed by a non-blank; "_" inside a word is text.
        if (s[at + n].isSpace())
            return std::nullopt;
        if (c == QLatin1Char('_') && at > 0 && s[at - 1].isLetterOrNumber())
            return std::nullopt;
        const qsizetype widest = c == QLatin1Char('~') ? 2 : std::min<qsizetype>(n, 3);
        const qsizetype narrowest = c == QLatin1Char('~') ? 2 : 1;
        for (qsizetype width = widest; width >= narrowest; --width) {
            const qsizetype start = at + n - width;
            const Close close = delimiterClose(s, start + width, c, width);
            // A wider reading that more text may still close comes first.
            open = open || close.open;
            if (!close.at || *close.at == start + width)
                continue;
            flush();
            if (start > at)
                emitRun(s.mid(at, start - at).toString(), style);
            Run inner = style;
            if (c == QLatin1Char('~')) {
                inner.strikethrough = true;
            } else {
                inner.emphasis = inner.emphasis || width != 2;
                inner.strong = inner.strong || width >= 2;
            }
            parse(s.mid(start + width, *close.at - start - width), inner);
            return *close.at + width;
        }
        return std::nullopt;
    }

    // A link "[label](destination)" at `at`; the index after it when whole.
    template <typename Flush>
    std::optional<qsizetype> link(QStringView s, qsizetype at, const Run& style, Flush& flush, bool& open) {
        if (!style.link.isEmpty())
            return std::nullopt;
        const Close close = bracketClose(s, at);
        open = close.open;
        if (!close.at)
            return std::nullopt;
        const qsizetype bracket = *close.at;
        if (bracket + 1 >= s.size()) {
            open = true;
            return std::nullopt;
        }
        if (s[bracket + 1] != QLatin1Char('('))
            return std::nullopt;
        // The destination ends at the first ")" of the paragraph; a blank or
        // a line break inside it (not at its ends) makes no link.
        qsizetype end = -1;
        bool text = false;
        bool gap = false;
        for (qsizetype j = bracket + 2; j < s.size() && end < 0; ++j) {
            const QChar ch = s[j];
            if (endsParagraph(s, j))
                return std::nullopt;
            if (ch == QLatin1Char(')')) {
                end = j;
            } else if (!ch.isSpace()) {
                if (gap)
                    return std::nullopt;
                text = true;
            } else if (text && (ch == QLatin1Char(' ') || ch == QLatin1Char('\n'))) {
                gap = true;
            }
        }
        if (end < 0) {
            open = true;
            return std::nullopt;
        }
        QString destination = s.mid(bracket + 2, end - bracket - 2).trimmed().toString();
        if (destination.startsWith(QLatin1Char('<')) && destination.endsWith(QLatin1Char('>')))
            destination = destination.mid(1, destination.size() - 2);
        if (destination.isEmpty() || destination.contains(QLatin1Char(' ')) ||
            destination.contains(QLatin1Char('\n')))
            return std::nullopt;
        flush();
        Run inner = style;
        inner.link = destination;
        parse(s.mid(at + 1, bracket - at - 1), inner);
        return end + 1;
    }

    void emitRun(const QString& text, const Run& style) {
        if (text.isEmpty())
            return;
        Run run = style;
        run.text.clear();
        if (!m_out.isEmpty()) {
            Run last = m_out.last();
            last.text.clear();
            if (last == run) {
                m_out.last().text += text;
                return;
            }
        }
        run.text = text;
        m_out.append(run);
    }

    QList<Run>& m_out;
    int m_depth = 0;
    bool m_open = false;
    qsizetype m_settled = 0;
};

} // namespace

QList<InlineMarkdown::Run> InlineMarkdown::parse(QStringView text) {
    QList<Run> runs;
    Parser(runs).parse(text, Run{});
    return runs;
}

qsizetype InlineMarkdown::settledLength(QStringView text) {
    QList<Run> runs;
    Parser parser(runs);
    parser.parse(text, Run{});
    return parser.settled();
}

QString InlineMarkdown::plainText(const QList<Run>& runs) {
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

} // namespace vantle
