#include "InlineMarkdown.h"

#include <QUrl>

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

// Where a span opened at `at` must have closed: past it, what is left open
// stays literal whatever follows.
qsizetype limitFrom(qsizetype at) { return at + InlineMarkdown::kSpanLimit; }

// Nothing closed the span before its limit: open only while the text ends
// short of that limit.
Close unclosed(QStringView s, qsizetype limit) { return {std::nullopt, s.size() < limit}; }

// The end of a code span opened by `width` backticks at `at`. Spans of one
// or two backticks stay in their paragraph; wider ones (fences) may cross.
// `limit`: where the closing run must have begun, if anywhere.
Close codeSpanClose(QStringView s, qsizetype at, qsizetype width, bool withinParagraph,
                    std::optional<qsizetype> limit) {
    qsizetype j = at + width;
    while (j < s.size()) {
        if (limit && j >= *limit)
            return {};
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
    return limit ? unclosed(s, *limit) : Close{std::nullopt, true};
}

// Whether only blanks stand before `at` on its line (of the whole text);
// `before`: the character before the text on its line, none at its start.
bool opensLine(QStringView s, qsizetype at, QChar before) {
    for (qsizetype j = at - 1; j >= 0; --j) {
        if (s[j] == QLatin1Char('\n'))
            return true;
        if (s[j] != QLatin1Char(' ') && s[j] != QLatin1Char('\t'))
            return false;
    }
    return before.isNull();
}

// Where a run of `width` copies of `c` closes the span opened at `from`:
// preceded by a non-blank, and for "_" not followed by a letter or digit.
// Escapes and code spans in between are skipped; a paragraph's end stops it.
Close delimiterClose(QStringView s, qsizetype from, QChar c, qsizetype width) {
    // Whether a code span skipped on the way rests on the text's end.
    bool open = false;
    const qsizetype limit = limitFrom(from);
    qsizetype j = from;
    while (j < s.size()) {
        if (j >= limit)
            return {std::nullopt, false};
        const QChar ch = s[j];
        if (endsParagraph(s, j))
            return {std::nullopt, open};
        if (ch == QLatin1Char('\\') && j + 1 < s.size()) {
            j += 2;
            continue;
        }
        if (ch == QLatin1Char('`')) {
            const qsizetype n = runLength(s, j, ch);
            const Close close = codeSpanClose(s, j, n, true, limitFrom(j));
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
    const Close rest = unclosed(s, limit);
    return {std::nullopt, open || rest.open};
}

// The position of the "]" that closes the "[" at `at`, minding nesting and
// escapes, within the paragraph.
Close bracketClose(QStringView s, qsizetype at) {
    int depth = 0;
    const qsizetype limit = limitFrom(at);
    for (qsizetype j = at; j < s.size(); ++j) {
        const QChar ch = s[j];
        if (endsParagraph(s, j) || j >= limit)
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
    return unclosed(s, limit);
}

bool isSchemeChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('.') ||
           c == QLatin1Char('-');
}

// The end (after its ">") of an autolink "<scheme:address>" at `at`.
Close autolinkClose(QStringView s, qsizetype at) {
    qsizetype j = at + 1;
    while (j < s.size() && j - at - 1 < 32 && isSchemeChar(s[j]))
        ++j;
    const qsizetype scheme = j - at - 1;
    if (j == s.size())
        return {std::nullopt, true};
    if (scheme < 2 || !s[at + 1].isLetter() || s[j] != QLatin1Char(':'))
        return {};
    const qsizetype limit = limitFrom(at);
    for (++j; j < s.size() && j < limit; ++j) {
        const QChar ch = s[j];
        if (ch == QLatin1Char('>'))
            return {j + 1, false};
        if (ch.isSpace() || ch == QLatin1Char('<') || ch.unicode() < 0x20)
            return {};
    }
    return unclosed(s, limit);
}

// A bare web address at `at` ("http://" or "https://" where a word starts):
// its end, without the punctuation that ends a sentence around it. `before`:
// the character before `at`, none at a line's start.
Close bareAddressEnd(QStringView s, qsizetype at, QChar before) {
    static const QString schemes[] = {QStringLiteral("https://"), QStringLiteral("http://")};
    if (!before.isNull()) {
        if (!before.isSpace() && before != QLatin1Char('(') && before != QLatin1Char('*') &&
            before != QLatin1Char('_') && before != QLatin1Char('~') && before != QLatin1Char('"'))
            return {};
    }
    qsizetype scheme = 0;
    for (const QString& name : schemes) {
        const QStringView head = s.sliced(at, std::min(s.size() - at, name.size()));
        if (name.startsWith(head, Qt::CaseInsensitive) && head.size() < name.size())
            return {std::nullopt, true};
        if (head.compare(name, Qt::CaseInsensitive) == 0) {
            scheme = name.size();
            break;
        }
    }
    if (scheme == 0)
        return {};
    qsizetype end = at + scheme;
    const qsizetype limit = limitFrom(at);
    while (end < s.size() && end < limit && !s[end].isSpace() && s[end] != QLatin1Char('<'))
        ++end;
    // Running into the end of the text, it may go on.
    const bool open = end == s.size() && end < limit;
    static const QString trailing = QStringLiteral("?!.,:*_~'\"");
    for (;;) {
        const QChar last = s[end - 1];
        if (trailing.contains(last)) {
            --end;
        } else if (last == QLatin1Char(')') &&
                   s.sliced(at, end - at).count(QLatin1Char(')')) > s.sliced(at, end - at).count(QLatin1Char('('))) {
            --end;
        } else {
            break;
        }
    }
    if (end <= at + scheme)
        return {std::nullopt, open};
    return {end, open};
}

class Parser {
public:
    Parser(QList<Run>& out, InlineMarkdown::Resume from)
        : m_out(out), m_startFence(from.fence), m_before(from.before), m_settledResume(from) {}

    // Where more text could no longer change what was read: the last place
    // before the first construct that more text could still close (or
    // widen), after a line break or a character that is not blank; and what
    // the text up to there leaves for reading on.
    qsizetype settled() const { return m_settled; }
    InlineMarkdown::Resume settledResume() const { return m_settledResume; }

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
        if (top && m_startFence > 0) {
            if (!fence(s, 0, m_startFence, style)) {
                --m_depth;
                return;
            }
            i = m_resume;
        }
        for (;;) {
            // Between two tokens of the text's own level: the rest reads the
            // same from here, given the character before it, unless that is
            // a blank (whether the line has begun would be unknown).
            if (top && !m_open && i > 0 && (s[i - 1] == QLatin1Char('\n') || !s[i - 1].isSpace())) {
                m_settled = i;
                m_settledResume = {0, s[i - 1] == QLatin1Char('\n') ? QChar() : s[i - 1]};
            }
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
                // A fence that opens a line is code up to its closing run, or
                // to the end of the text.
                if (top && n >= 3 && opensLine(s, i, m_before)) {
                    flush();
                    if (!fence(s, i + n, n, style)) {
                        --m_depth;
                        return;
                    }
                    i = m_resume;
                    continue;
                }
                const Close close = codeSpanClose(s, i, n, n < 3, limitFrom(i));
                // A closing run at the very end may still grow into another.
                if (close.open)
                    leftOpen();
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
            if (c == QLatin1Char('[') && m_linkDepth == 0) {
                bool open = false;
                const auto consumed = link(s, i, style, flush, open);
                if (open)
                    leftOpen();
                if (consumed) {
                    i = *consumed;
                    continue;
                }
            }
            if (c == QLatin1Char('<') && m_linkDepth == 0) {
                const Close close = autolinkClose(s, i);
                if (close.open)
                    leftOpen();
                if (close.at) {
                    flush();
                    address(s.mid(i + 1, *close.at - i - 2).toString(), style);
                    i = *close.at;
                    continue;
                }
            }
            if ((c == QLatin1Char('h') || c == QLatin1Char('H')) && m_linkDepth == 0) {
                const Close close = bareAddressEnd(s, i, previous(s, i));
                if (close.open)
                    leftOpen();
                if (close.at) {
                    flush();
                    address(s.mid(i, *close.at - i).toString(), style);
                    i = *close.at;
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
    // The character before `at` in `s`; at the start of the whole text's
    // own level, the one before that text (none at a line's start).
    QChar previous(QStringView s, qsizetype at) const {
        if (at > 0)
            return s[at - 1];
        return m_depth == 1 ? m_before : QChar();
    }

    // The inside of a code fence of `width` backticks, from `from`: code up
    // to its closing run (then m_resume is after it), else to the end of the
    // text, which is then settled inside the fence up to any backticks at
    // its end (false): they may be the start of the closing run.
    bool fence(QStringView s, qsizetype from, qsizetype width, const Run& style) {
        Run codeStyle = style;
        codeStyle.code = true;
        const Close close = codeSpanClose(s, from - width, width, false, std::nullopt);
        if (close.at) {
            emitRun(s.mid(from, *close.at - from).toString(), codeStyle);
            if (close.open)
                m_open = true;
            m_resume = *close.at + width;
            return true;
        }
        emitRun(s.sliced(from).toString(), codeStyle);
        qsizetype end = s.size();
        while (end > from && s[end - 1] == QLatin1Char('`'))
            --end;
        if (!m_open && end > from) {
            m_settled = end;
            m_settledResume = {width, s[end - 1] == QLatin1Char('\n') ? QChar() : s[end - 1]};
        }
        return false;
    }

    // An address in a link's place: a link when it opens, else its text.
    void address(const QString& destination, const Run& style) {
        Run inner = style;
        if (InlineMarkdown::isWebAddress(destination))
            inner.link = destination;
        emitRun(destination, inner);
    }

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
        if (c == QLatin1Char('_') && previous(s, at).isLetterOrNumber())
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
    // The destination may hold balanced parentheses and escaped characters,
    // or stand in "<…>"; blanks may only surround it.
    template <typename Flush>
    std::optional<qsizetype> link(QStringView s, qsizetype at, const Run& style, Flush& flush, bool& open) {
        const Close close = bracketClose(s, at);
        open = close.open;
        if (!close.at)
            return std::nullopt;
        const qsizetype bracket = *close.at;
        const qsizetype limit = limitFrom(at);
        // Running into the end of the text: more may still make it a link.
        auto ranOut = [&](qsizetype j) {
            if (j >= s.size())
                open = s.size() < limit;
            return j >= s.size() || j >= limit;
        };
        if (ranOut(bracket + 1) || s[bracket + 1] != QLatin1Char('('))
            return std::nullopt;
        auto skipBlanks = [&](qsizetype j) {
            while (j < s.size() && j < limit && s[j].isSpace() && !endsParagraph(s, j))
                ++j;
            return j;
        };
        qsizetype j = skipBlanks(bracket + 2);
        if (ranOut(j) || endsParagraph(s, j))
            return std::nullopt;
        QString destination;
        if (s[j] == QLatin1Char('<')) {
            for (++j; !ranOut(j) && s[j] != QLatin1Char('>'); ++j) {
                if (s[j] == QLatin1Char('<') || s[j] == QLatin1Char('\n'))
                    return std::nullopt;
                destination += s[j];
            }
            if (ranOut(j))
                return std::nullopt;
            ++j;
        } else {
            int depth = 0;
            for (; !ranOut(j); ++j) {
                const QChar ch = s[j];
                if (ch == QLatin1Char('\\') && j + 1 < s.size() && isAsciiPunctuation(s[j + 1])) {
                    destination += s[++j];
                    continue;
                }
                if (ch.isSpace() || ch.unicode() < 0x20 || (ch == QLatin1Char(')') && depth == 0))
                    break;
                if (ch == QLatin1Char('('))
                    ++depth;
                else if (ch == QLatin1Char(')'))
                    --depth;
                destination += ch;
            }
            if (ranOut(j) || depth != 0)
                return std::nullopt;
        }
        j = skipBlanks(j);
        if (ranOut(j) || s[j] != QLatin1Char(')') || destination.isEmpty())
            return std::nullopt;
        flush();
        // A link that would not open shows its label as text.
        Run inner = style;
        if (InlineMarkdown::isWebAddress(destination))
            inner.link = destination;
        ++m_linkDepth;
        parse(s.mid(at + 1, bracket - at - 1), inner);
        --m_linkDepth;
        return j + 1;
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
    const qsizetype m_startFence;
    const QChar m_before;
    int m_depth = 0;
    // Inside a link's label no other link is read.
    int m_linkDepth = 0;
    bool m_open = false;
    qsizetype m_settled = 0;
    InlineMarkdown::Resume m_settledResume;
    qsizetype m_resume = 0;
};

} // namespace

QList<InlineMarkdown::Run> InlineMarkdown::parse(QStringView text, Resume from) {
    QList<Run> runs;
    Parser(runs, from).parse(text, Run{});
    return runs;
}

qsizetype InlineMarkdown::settledLength(QStringView text, Resume from, Resume* after) {
    QList<Run> runs;
    Parser parser(runs, from);
    parser.parse(text, Run{});
    if (after)
        *after = parser.settledResume();
    return parser.settled();
}

bool InlineMarkdown::isWebAddress(const QString& destination) {
    const QUrl url(destination, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString InlineMarkdown::plainText(const QList<Run>& runs) {
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

} // namespace vantle
