/*
 * Turns Markdown text into a flat list of styled runs and works out how a list line goes on after
 * Return. styledRuns hands the text to styleLines, which cuts it into lines and carries the block
 * state across them; an ordinary line goes to styleLine for its block marker and then to
 * styleInline for code, emphasis and links. Runs are appended per line, block runs first, so
 * inline runs can lie on top of a heading or quote run and a line's runs are not sorted by
 * position. listContinuation stands apart and shares only the patterns and trimmed.
 */
#include "MarkdownStyler.h"

#include <QRegularExpression>

#include <limits>

namespace vantle {

namespace {

using Kind = MarkdownStyler::Style::Kind;
using Run = MarkdownStyler::Run;
using Range = MarkdownStyler::Range;

// Compiled once per process (thread-safe static initialisation), shared and
// never changed. Unicode properties give "\s" and "\d" their Unicode meaning.
QRegularExpression compile(const char* pattern) {
    QRegularExpression expression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    // Compiles the pattern now instead of at its first match, so the cost falls within the one
    // initialisation in patterns().
    expression.optimize();
    return expression;
}

// Each pattern is matched against a single line, so "^" means the start of that line. Callers read
// the capture groups by number; adding or reordering a group changes what they take.
struct Patterns {
    // Group 1 gives the level by its length. The space is required, so "#tag" and a line of seven
    // hashes are not headings.
    QRegularExpression heading = compile(R"(^(#{1,6}) )");
    QRegularExpression task = compile(R"(^\s*- \[[ xX]\] )");
    QRegularExpression list = compile(R"(^\s*([-*+]|\d+\.) )");
    QRegularExpression inlineCode = compile(R"(`[^`\n]+`)");
    // The lookarounds refuse whitespace just inside the stars: "***a***" matches, "*** a***" does
    // not.
    QRegularExpression boldItalic = compile(R"(\*\*\*(?!\s)[^*\n]+?(?<!\s)\*\*\*)");
    QRegularExpression bold = compile(R"(\*\*(?!\s)[^*\n]+?(?<!\s)\*\*)");
    // The outer lookarounds refuse a neighbouring star, so the inner stars of "**a**" are not
    // taken for italic.
    QRegularExpression italic = compile(R"((?<!\*)\*(?![\s*])[^*\n]+?(?<![\s*])\*(?!\*))");
    QRegularExpression link = compile(R"(\[([^\]\n]+)\]\(([^)\n]+)\))");
    QRegularExpression numberedContinuation = compile(R"(^(\s*)(\d+)\. )");
    QRegularExpression taskContinuation = compile(R"(^(\s*)- \[[ xX]\] )");
    QRegularExpression bulletContinuation = compile(R"(^(\s*)([-*+]) )");
    QRegularExpression quoteContinuation = compile(R"(^(\s*)> )");
};

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

// "\r\n" counts as two terminators here; styleLines joins the pair.
bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isTrimmedSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool startsWithFence(QStringView trimmed) { return trimmed.startsWith(u"```"); }

void append(QList<Run>& runs, qsizetype location, qsizetype length, MarkdownStyler::Style style) {
    runs.append(Run{Range{location, length}, style});
}

// Ranges are half-open, so neighbours do not overlap: a claimed range of 0 to 3 leaves a match
// starting at 3 free.
bool overlapsAny(const QList<Range>& claimed, qsizetype start, qsizetype length) {
    for (const Range& range : claimed) {
        if (range.location < start + length && start < range.end())
            return true;
    }
    return false;
}

// The line from its first character: could a list or task marker begin it?
bool mayBeListItem(QStringView line) {
    for (QChar c : line) {
        if (isTrimmedSpace(c) || c.isSpace())
            continue;
        // The first character that is not a space decides. This is only a cheap filter before the
        // patterns run: "-x" passes here and is then refused by them.
        return c == u'-' || c == u'*' || c == u'+' || c.isDigit();
    }
    return false;
}

// "9…9" plus one, in decimal, without overflow.
QString incremented(QString digits) {
    // Carries from the right: "199" turns both nines to 0, then 1 to 2, giving "200".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Reached when every digit was a nine: "99" has become "00" and ends as "100".
    return QStringLiteral("1") + digits;
}

} // namespace

// Returns a view into the same characters, valid only as long as they are. A line of nothing but
// spaces gives an empty view, as the second loop stops at start.
QStringView MarkdownStyler::trimmed(QStringView line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmedSpace(line[start]))
        ++start;
    while (end > start && isTrimmedSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

QList<Run> MarkdownStyler::styledRuns(const QString& text) {
    QList<Run> runs;
    if (text.isEmpty())
        return runs;
    styleLines(text, 0, BlockState::normal, true, false, runs);
    return runs;
}

MarkdownStyler::BlockState MarkdownStyler::styleLines(QStringView text, qsizetype location, BlockState state,
                                                      bool atStart, bool followedByBreak, QList<Run>& runs) {
    bool firstLine = atStart;
    // The order of the branches is the rule: frontmatter comes before fences, so backticks inside
    // it open no code block, and fences come before code text, so a closing fence is not styled as
    // code.
    auto handleLine = [&](qsizetype start, qsizetype length) {
        const QStringView content = text.mid(start, length);
        const QStringView t = trimmed(content);
        const qsizetype at = location + start;
        const bool isFirst = firstLine;
        firstLine = false;
        if (isFirst && t == u"---") {
            append(runs, at, length, Style::of(Kind::frontmatter));
            state = BlockState::frontmatter;
        } else if (state == BlockState::frontmatter) {
            append(runs, at, length, Style::of(Kind::frontmatter));
            // Checked after the append, so the closing "---" still belongs to the frontmatter.
            if (t == u"---")
                state = BlockState::normal;
        } else if (startsWithFence(t)) {
            append(runs, at, length, Style::of(Kind::marker));
            // Opening and closing fences look alike; only the state tells which one this is.
            state = state == BlockState::codeBlock ? BlockState::normal : BlockState::codeBlock;
        } else if (state == BlockState::codeBlock) {
            append(runs, at, length, Style::of(Kind::codeBlock));
        } else if (!t.isEmpty()) {
            // Passes the untrimmed line, since offsets within it are added to `at`.
            styleLine(content, at, length, runs);
        } else {
            // A run of length 0 marks the blank line's place, even when the line holds spaces.
            append(runs, at, 0, Style::of(Kind::blankLine));
        }
    };

    const qsizetype length = text.size();
    qsizetype position = 0;
    while (position < length) {
        qsizetype contentEnd = position;
        while (contentEnd < length && !isLineTerminator(text[contentEnd]))
            ++contentEnd;
        qsizetype next = contentEnd;
        if (next < length) {
            // Takes "\r\n" as one break: in "a\r\nb" the content ends at 1 and the next line
            // starts at 3. Taken singly, the pair would produce a blank line between them.
            if (text[next] == u'\r' && next + 1 < length && text[next + 1] == u'\n')
                next += 2;
            else
                next += 1;
        }
        handleLine(position, contentEnd - position);
        position = next;
    }
    // The loop yields no line after a final terminator. For "a\n" with a break following, this
    // adds the empty line at offset 2. The length test comes first, so an empty stretch never
    // reads text[-1].
    if (followedByBreak && (length == 0 || isLineTerminator(text[length - 1])))
        handleLine(length, 0);
    return state;
}

void MarkdownStyler::styleLine(QStringView line, qsizetype location, qsizetype length, QList<Run>& runs) {
    const Patterns& p = patterns();
    const QString subject = line.toString();
    bool handled = false;
    if (line.startsWith(u'#')) {
        const QRegularExpressionMatch heading = p.heading.match(subject);
        if (heading.hasMatch()) {
            // For "## Hi" m is 3: a marker run of 3 units, then a heading run of 2 at level 2. A
            // bare "# " gets the marker alone.
            const qsizetype m = heading.capturedLength(0);
            append(runs, location, m, Style::of(Kind::marker));
            if (length - m >= 1)
                append(runs, location + m, length - m, Style::heading(int(heading.capturedLength(1))));
            handled = true;
        }
    }
    if (!handled && (line.startsWith(u"> ") || line == u">")) {
        // A lone ">" has one unit, so the marker must not reach past it.
        append(runs, location, std::min<qsizetype>(length, 2), Style::of(Kind::marker));
        if (length >= 3)
            append(runs, location + 2, length - 2, Style::of(Kind::quote));
        handled = true;
    }
    if (!handled && mayBeListItem(line)) {
        // Tried before the list pattern, which would also match "- [x] a" and cover only the "- ".
        const QRegularExpressionMatch task = p.task.match(subject);
        if (task.hasMatch()) {
            append(runs, location, task.capturedLength(0), Style::of(Kind::taskMarker));
        } else {
            const QRegularExpressionMatch list = p.list.match(subject);
            if (list.hasMatch())
                append(runs, location, list.capturedLength(0), Style::of(Kind::listMarker));
        }
    }
    // Runs for every kind of line, over the whole of it. A "* " list marker is not mistaken for
    // emphasis, as those patterns refuse whitespace after the opening star.
    styleInline(line, location, runs);
}

// The passes run in order of priority: code, bold italic, bold, italic, links. A match that
// overlaps an earlier claim is dropped whole, so in "[**a**](u)" the bold wins and no link is
// styled. Claims are offsets in the line; runs add `location`.
void MarkdownStyler::styleInline(QStringView line, qsizetype location, QList<Run>& runs) {
    // Most of the work is avoided for plain lines: without one of these characters or pairs no
    // inline pattern can match.
    const bool hasBacktick = line.contains(u'`');
    const bool hasStar = line.contains(u'*');
    const bool hasLink = line.contains(u"](");
    if (!hasBacktick && !hasStar && !hasLink)
        return;
    const Patterns& p = patterns();
    const QString subject = line.toString();
    QList<Range> claimed;

    if (hasBacktick) {
        for (auto it = p.inlineCode.globalMatch(subject); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype a = match.capturedStart(0);
            const qsizetype k = match.capturedLength(0);
            claimed.append(Range{a, k});
            append(runs, location + a, 1, Style::of(Kind::marker));
            if (k - 2 >= 1)
                append(runs, location + a + 1, k - 2, Style::of(Kind::inlineCode));
            append(runs, location + a + k - 1, 1, Style::of(Kind::marker));
        }
    }

    if (hasStar) {
        struct Emphasis {
            const QRegularExpression* pattern;
            qsizetype width;
            Kind kind;
        };
        const Emphasis passes[] = {
            {&p.boldItalic, 3, Kind::boldItalic},
            {&p.bold, 2, Kind::bold},
            {&p.italic, 1, Kind::italic},
        };
        for (const Emphasis& pass : passes) {
            for (auto it = pass.pattern->globalMatch(subject); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                const qsizetype a = match.capturedStart(0);
                const qsizetype k = match.capturedLength(0);
                // In "`a *b*`" the code span claims 0 to 7, so the italic match at 3 is skipped.
                if (overlapsAny(claimed, a, k))
                    continue;
                claimed.append(Range{a, k});
                // The stars on each side: "**ab**" has k 6 and w 2, giving marker 0 to 2, bold 2
                // to 4 and marker 4 to 6.
                const qsizetype w = pass.width;
                append(runs, location + a, w, Style::of(Kind::marker));
                if (k - 2 * w >= 1)
                    append(runs, location + a + w, k - 2 * w, Style::of(pass.kind));
                append(runs, location + a + k - w, w, Style::of(Kind::marker));
            }
        }
    }

    if (hasLink) {
        for (auto it = p.link.globalMatch(subject); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype a = match.capturedStart(0);
            const qsizetype k = match.capturedLength(0);
            if (overlapsAny(claimed, a, k))
                continue;
            claimed.append(Range{a, k});
            append(runs, location + a, 1, Style::of(Kind::marker));
            append(runs, location + match.capturedStart(1), match.capturedLength(1), Style::of(Kind::link));
            // From the closing bracket to the end of the match: in "[ab](u)" the text ends at 3,
            // leaving 4 units for "](u)".
            append(runs, location + match.capturedEnd(1), a + k - match.capturedEnd(1), Style::of(Kind::marker));
        }
    }
}

// Tries the patterns in turn; `match` keeps the one that fitted, because its end is needed below.
// Tasks come before bullets, which would match a task line too and lose its checkbox.
MarkdownStyler::ListContinuation MarkdownStyler::listContinuation(QStringView line) {
    const Patterns& p = patterns();
    const QString subject = line.toString();
    QString prefix;
    QRegularExpressionMatch match = p.numberedContinuation.match(subject);
    if (match.hasMatch()) {
        bool ok = false;
        const QString digits = match.captured(2);
        const qint64 number = digits.toLongLong(&ok);
        QString next;
        // A number too large for qint64 goes on as 1. The largest one that fits is raised as text,
        // since number + 1 would overflow.
        if (!ok)
            next = QStringLiteral("1");
        else if (number == std::numeric_limits<qint64>::max())
            next = incremented(QString::number(number)); // its successor, written out
        else
            next = QString::number(number + 1);
        prefix = match.captured(1) + next + QStringLiteral(". ");
    } else if ((match = p.taskContinuation.match(subject)).hasMatch()) {
        // The new item starts unchecked, even after a checked one.
        prefix = match.captured(1) + QStringLiteral("- [ ] ");
    } else if ((match = p.bulletContinuation.match(subject)).hasMatch()) {
        prefix = match.captured(1) + match.captured(2) + u' ';
    } else if ((match = p.quoteContinuation.match(subject)).hasMatch()) {
        prefix = match.captured(1) + QStringLiteral("> ");
    } else {
        return {};
    }
    // An item without text ends the list: "- [ ] " has nothing after its marker, while "- a" goes
    // on with "- ".
    if (trimmed(line.mid(match.capturedEnd(0))).isEmpty())
        return {ListContinuation::Kind::endList, {}};
    return {ListContinuation::Kind::prefix, prefix};
}

} // namespace vantle
