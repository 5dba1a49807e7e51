#include "NoteText.h"

#include <QHashFunctions>

#include <algorithm>
#include <vector>

namespace vantle {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kParagraphSeparator = 0x2029;
// Above this many pairs of changed lines the lines between the first and
// the last change are paired by position, not by content.
constexpr qsizetype kMostPairsCompared = qsizetype(1) << 20;

QList<QStringView> linesOf(const QString& text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            lines.append(QStringView(text).mid(start));
            return lines;
        }
        lines.append(QStringView(text).mid(start, end - start));
        start = end + 1;
    }
}

// For each line of `after`, the line of `before` it keeps (content equal,
// in order), or -1: the common start and end, and in between the longest
// common run of lines when the pairs to compare are few enough.
std::vector<qsizetype> keptLines(const QList<QStringView>& before, const QList<QStringView>& after) {
    const qsizetype oldCount = before.size();
    const qsizetype newCount = after.size();
    std::vector<qsizetype> kept(size_t(newCount), -1);
    qsizetype head = 0;
    while (head < oldCount && head < newCount && before[head] == after[head]) {
        kept[size_t(head)] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           before[oldCount - 1 - tail] == after[newCount - 1 - tail]) {
        kept[size_t(newCount - 1 - tail)] = oldCount - 1 - tail;
        ++tail;
    }
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    if (oldMiddle == 0 || newMiddle == 0 || oldMiddle * newMiddle > kMostPairsCompared)
        return kept;
    std::vector<size_t> beforeHashes(static_cast<size_t>(oldMiddle));
    std::vector<size_t> afterHashes(static_cast<size_t>(newMiddle));
    for (qsizetype i = 0; i < oldMiddle; ++i)
        beforeHashes[size_t(i)] = qHash(before[head + i]);
    for (qsizetype i = 0; i < newMiddle; ++i)
        afterHashes[size_t(i)] = qHash(after[head + i]);
    const auto same = [&](qsizetype o, qsizetype n) {
        return beforeHashes[size_t(o)] == afterHashes[size_t(n)] && before[head + o] == after[head + n];
    };
    // run[o][n]: the longest common run of old lines from o and new lines from n.
    const size_t width = size_t(newMiddle + 1);
    std::vector<quint32> run(size_t(oldMiddle + 1) * width, 0);
    for (qsizetype o = oldMiddle - 1; o >= 0; --o) {
        for (qsizetype n = newMiddle - 1; n >= 0; --n) {
            quint32& cell = run[size_t(o) * width + size_t(n)];
            cell = same(o, n) ? run[size_t(o + 1) * width + size_t(n + 1)] + 1
                              : std::max(run[size_t(o + 1) * width + size_t(n)], run[size_t(o) * width + size_t(n + 1)]);
        }
    }
    qsizetype o = 0;
    qsizetype n = 0;
    while (o < oldMiddle && n < newMiddle) {
        if (same(o, n)) {
            kept[size_t(head + n)] = head + o;
            ++o;
            ++n;
        } else if (run[size_t(o + 1) * width + size_t(n)] >= run[size_t(o) * width + size_t(n + 1)]) {
            ++o;
        } else {
            ++n;
        }
    }
    return kept;
}

} // namespace

NoteText NoteText::fromFile(const QString& content) {
    NoteText note;
    QStringView rest(content);
    if (rest.startsWith(QChar(kByteOrderMark))) {
        note.m_byteOrderMark = true;
        rest = rest.mid(1);
    }
    if (!rest.contains(u'\r') && !rest.contains(QChar(kParagraphSeparator))) {
        note.m_text = note.m_byteOrderMark ? rest.toString() : content;
        note.m_ends = QList<End>(note.m_text.count(u'\n'), End::lf);
        return note;
    }
    note.m_text.reserve(rest.size());
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'\r') {
            const bool pair = i + 1 < rest.size() && rest[i + 1] == u'\n';
            note.m_ends.append(pair ? End::crlf : End::cr);
            i += pair ? 1 : 0;
        } else if (c == u'\n') {
            note.m_ends.append(End::lf);
        } else if (c == QChar(kParagraphSeparator)) {
            note.m_ends.append(End::paragraphSeparator);
        } else {
            note.m_text.append(c);
            continue;
        }
        note.m_text.append(u'\n');
    }
    return note;
}

QString NoteText::toFile() const {
    const bool plain = std::all_of(m_ends.cbegin(), m_ends.cend(), [](End end) { return end == End::lf; });
    if (plain)
        return m_byteOrderMark ? QChar(kByteOrderMark) + m_text : m_text;
    QString out;
    out.reserve(m_text.size() + m_ends.size() + 1);
    if (m_byteOrderMark)
        out.append(QChar(kByteOrderMark));
    qsizetype start = 0;
    for (const End end : m_ends) {
        const qsizetype lineEnd = m_text.indexOf(u'\n', start);
        out.append(QStringView(m_text).mid(start, lineEnd - start));
        switch (end) {
        case End::lf: out.append(u'\n'); break;
        case End::crlf: out.append(QStringLiteral("\r\n")); break;
        case End::cr: out.append(u'\r'); break;
        case End::paragraphSeparator: out.append(QChar(kParagraphSeparator)); break;
        }
        start = lineEnd + 1;
    }
    out.append(QStringView(m_text).mid(start));
    return out;
}

NoteText NoteText::edited(const QString& text) const {
    NoteText note;
    note.m_text = text;
    note.m_byteOrderMark = m_byteOrderMark;
    if (text == m_text) {
        note.m_ends = m_ends;
        return note;
    }
    // One kind of end throughout (the usual file): every line keeps it,
    // and a new line takes it too; nothing to compare.
    const End first = m_ends.isEmpty() ? End::lf : m_ends.first();
    if (std::all_of(m_ends.cbegin(), m_ends.cend(), [first](End end) { return end == first; })) {
        note.m_ends = QList<End>(text.count(u'\n'), first);
        return note;
    }
    const QList<QStringView> before = linesOf(m_text);
    const QList<QStringView> after = linesOf(text);
    const std::vector<qsizetype> kept = keptLines(before, after);
    const qsizetype oldCount = before.size();
    // The end of an old line; its last line has none, and takes the end
    // of the line above it.
    const auto endOf = [&](qsizetype line) {
        if (line < oldCount - 1)
            return m_ends[line];
        return m_ends.isEmpty() ? End::lf : m_ends.last();
    };
    // For each new line, the old line kept next below it (oldCount for none).
    std::vector<qsizetype> nextKept(kept.size());
    qsizetype below = oldCount;
    for (qsizetype i = qsizetype(kept.size()) - 1; i >= 0; --i) {
        nextKept[size_t(i)] = below;
        if (kept[size_t(i)] >= 0)
            below = kept[size_t(i)];
    }
    note.m_ends.reserve(after.size() - 1);
    qsizetype lastKept = -1;    // the old line kept last above
    qsizetype lastKeptAt = -1;  // and the new line that keeps it
    for (qsizetype i = 0; i + 1 < after.size(); ++i) {
        const qsizetype old = kept[size_t(i)];
        if (old >= 0) {
            note.m_ends.append(endOf(old));
            lastKept = old;
            lastKeptAt = i;
            continue;
        }
        // Between two kept lines: the old lines there, in order, stand for
        // the new ones; without any, the line above (or below) lends its end.
        const qsizetype first = lastKept + 1;
        const qsizetype replaced = nextKept[size_t(i)] - first;
        if (replaced > 0)
            note.m_ends.append(endOf(first + std::min(i - lastKeptAt - 1, replaced - 1)));
        else if (lastKept >= 0)
            note.m_ends.append(endOf(lastKept));
        else
            note.m_ends.append(endOf(std::min(nextKept[size_t(i)], oldCount - 1)));
    }
    return note;
}

} // namespace vantle
