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

// The end of a code span opened by `width` backticks at `at`, if it closes.
std::optional<qsizetype> codeSpanClose(QStringView s, qsizetype at, qsizetype width) {
    qsizetype j = at + width;
    while (j < s.size()) {
        if (s[j] != QLatin1Char('`')) {
            ++j;
            continue;
        }
        const qsizetype n = runLength(s, j, QLatin1Char('`'));
        if (n == width)
            return j;
        j += n;
    }
    return std::nullopt;
}

// Where a run of `width` copies of `c` closes the span opened at `from`:
// preceded by a non-blank, and for "_" not followed by a letter or digit.
// Escapes and code spans in between are skipped.
std::optional<qsizetype> delimiterClose(QStringView s, qsizetype from, QChar c, qsizetype width) {
    qsizetype j = from;
    while (j < s.size()) {
        const QChar ch = s[j];
        if (ch == QLatin1Char('\\') && j + 1 < s.size()) {
            j += 2;
            continue;
        }
        if (ch == QLatin1Char('`')) {
            const qsizetype n = runLength(s, j, ch);
            const auto close = codeSpanClose(s, j, n);
            j = close ? *close + n : j + n;
            continue;
        }
        if (ch != c) {
            ++j;
            continue;
        }
        const qsizetype n = runLength(s, j, c);
        const bool afterText = j > from && !s[j - 1].isSpace();
        const bool wordFollows = j + n < s.size() && s[j + n].isLetterOrNumber();
        if (n >= width && afterText && !(c == QLatin1Char('_') && wordFollows))
            return j + (n - width);
        j += n;
    }
    return std::nullopt;
}

// The position of the "]" that closes the "[" at `at`, minding nesting and escapes.
std::optional<qsizetype> bracketClose(QStringView s, qsizetype at) {
    int depth = 0;
    for (qsizetype j = at; j < s.size(); ++j) {
        const QChar ch = s[j];
        if (ch == QLatin1Char('\\')) {
            ++j;
        } else if (ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(']')) {
            if (--depth == 0)
                return j;
        }
    }
    return std::nullopt;
}

class Parser {
public:
    explicit Parser(QList<Run>& out) : m_out(out) {}

    void parse(QStringView s, const Run& style) {
        QString plain;
        auto flush = [&] {
            if (!plain.isEmpty())
                emitRun(plain, style);
            plain.clear();
        };
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c == QLatin1Char('\\') && i + 1 < s.size() && isAsciiPunctuation(s[i + 1])) {
                plain += s[i + 1];
                i += 2;
                continue;
            }
            if (c == QLatin1Char('`')) {
                const qsizetype n = runLength(s, i, c);
                if (const auto close = codeSpanClose(s, i, n)) {
                    flush();
                    QString code = s.mid(i + n, *close - i - n).toString();
                    if (code.size() >= 2 && code.front() == QLatin1Char(' ') && code.back() == QLatin1Char(' ') &&
                        !code.trimmed().isEmpty())
                        code = code.mid(1, code.size() - 2);
                    Run codeStyle = style;
                    codeStyle.code = true;
                    emitRun(code, codeStyle);
                    i = *close + n;
                } else {
                    plain += s.mid(i, n).toString();
                    i += n;
                }
                continue;
            }
            if (c == QLatin1Char('*') || c == QLatin1Char('_') ||
                (c == QLatin1Char('~') && i + 1 < s.size() && s[i + 1] == QLatin1Char('~'))) {
                if (const auto consumed = delimited(s, i, style, flush)) {
                    i = *consumed;
                    continue;
                }
                const qsizetype n = runLength(s, i, c);
                plain += s.mid(i, n).toString();
                i += n;
                continue;
            }
            if (c == QLatin1Char('[')) {
                if (const auto consumed = link(s, i, style, flush)) {
                    i = *consumed;
                    continue;
                }
            }
            plain += c;
            ++i;
        }
        flush();
    }

private:
    // Emphasis, strong or strikethrough opened at `at`; the index after it
    // when it closes.
    template <typename Flush>
    std::optional<qsizetype> delimited(QStringView s, qsizetype at, const Run& style, Flush& flush) {
        const QChar c = s[at];
        const qsizetype n = runLength(s, at, c);
        // An opener is followed by a non-blank; "_" inside a word is text.
        if (at + n >= s.size() || s[at + n].isSpace())
            return std::nullopt;
        if (c == QLatin1Char('_') && at > 0 && s[at - 1].isLetterOrNumber())
            return std::nullopt;
        const qsizetype widest = c == QLatin1Char('~') ? 2 : std::min<qsizetype>(n, 3);
        const qsizetype narrowest = c == QLatin1Char('~') ? 2 : 1;
        for (qsizetype width = widest; width >= narrowest; --width) {
            const qsizetype open = at + n - width;
            const auto close = delimiterClose(s, open + width, c, width);
            if (!close || *close == open + width)
                continue;
            flush();
            if (open > at)
                emitRun(s.mid(at, open - at).toString(), style);
            Run inner = style;
            if (c == QLatin1Char('~')) {
                inner.strikethrough = true;
            } else {
                inner.emphasis = inner.emphasis || width != 2;
                inner.strong = inner.strong || width >= 2;
            }
            parse(s.mid(open + width, *close - open - width), inner);
            return *close + width;
        }
        return std::nullopt;
    }

    // A link "[label](destination)" at `at`; the index after it when whole.
    template <typename Flush>
    std::optional<qsizetype> link(QStringView s, qsizetype at, const Run& style, Flush& flush) {
        if (!style.link.isEmpty())
            return std::nullopt;
        const auto close = bracketClose(s, at);
        if (!close || *close + 1 >= s.size() || s[*close + 1] != QLatin1Char('('))
            return std::nullopt;
        const qsizetype end = s.indexOf(QLatin1Char(')'), *close + 2);
        if (end < 0)
            return std::nullopt;
        QString destination = s.mid(*close + 2, end - *close - 2).trimmed().toString();
        if (destination.startsWith(QLatin1Char('<')) && destination.endsWith(QLatin1Char('>')))
            destination = destination.mid(1, destination.size() - 2);
        if (destination.isEmpty() || destination.contains(QLatin1Char(' ')) ||
            destination.contains(QLatin1Char('\n')))
            return std::nullopt;
        flush();
        Run inner = style;
        inner.link = destination;
        parse(s.mid(at + 1, *close - at - 1), inner);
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
};

} // namespace

QList<InlineMarkdown::Run> InlineMarkdown::parse(QStringView text) {
    QList<Run> runs;
    Parser(runs).parse(text, Run{});
    return runs;
}

QString InlineMarkdown::plainText(const QList<Run>& runs) {
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

} // namespace vantle
