/*
 * Builds trimming and splitting on a few character tests, and measures length in grapheme clusters
 * through QTextBoundaryFinder, so that a cut never divides a cluster. Comparison, case folding and
 * strict UTF-8 decoding rest on Qt's Unicode support.
 */
#include "Text.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace vantle::text {

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c) {
    // The category takes in the no-break space U+00A0 and the ideographic space U+3000 as well as
    // U+0020.
    return c == 0x09 || QChar::category(c) == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

namespace {
template <typename Pred>
QString trimBy(const QString& s, Pred pred) {
    // Every character of the sets lies in the BMP, so UTF-16 units suffice.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && pred(s.at(begin).unicode()))
        ++begin;
    // The bound against `begin` stops the scan on text that is all blank, which gives an empty
    // string.
    while (end > begin && pred(s.at(end - 1).unicode()))
        --end;
    return s.mid(begin, end - begin);
}
} // namespace

QString trimmed(const QString& s) { return trimBy(s, isWhitespaceOrNewline); }

QString trimmedWhitespace(const QString& s) { return trimBy(s, isWhitespace); }

QStringView trimmedSpacesAndTabs(QStringView s) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    // The view points into the caller's characters and must not outlive them.
    return s.sliced(begin, end - begin);
}

QString trimmedSpacesAndTabs(const QString& s) {
    const QStringView kept = trimmedSpacesAndTabs(QStringView(s));
    // The distance between the two pointers is the number of units cut in front: "  ab\t" gives
    // offset 2 and size 2.
    return s.mid(kept.data() - s.constData(), kept.size());
}

QStringList splitOnWhitespace(const QString& s) {
    QStringList parts;
    QString current;
    for (QChar ch : s) {
        if (isWhitespaceOrNewline(ch.unicode())) {
            // Empty between two adjacent separators, so "a  b" gives two parts.
            if (!current.isEmpty())
                parts << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        parts << current;
    return parts;
}

int graphemeCount(const QString& s) {
    if (s.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    // The finder starts at 0 and each step reaches the end of one cluster, so steps equal
    // clusters: "e" followed by U+0301 counts as 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& s, int count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype pos = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer than `count` clusters and is returned whole.
        if (next == -1)
            return s;
        pos = next;
    }
    return s.left(pos);
}

QString caseFolded(const QString& s) { return s.toCaseFolded(); }

QString asciiLowered(const QString& s) {
    QString out = s;
    for (QChar& ch : out) {
        if (ch.unicode() >= 'A' && ch.unicode() <= 'Z')
            ch = QChar(ch.unicode() + 32);
    }
    return out;
}

int localizedCaseInsensitiveCompare(const QString& a, const QString& b) {
    // Created once per thread, at its first call, with the default locale of that moment.
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

bool canonicallyEqual(const QString& a, const QString& b) {
    // "é" as one code point equals "e" followed by U+0301, since both compose to the same form.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

std::optional<QString> strictUtf8(QByteArrayView bytes, InitialBom bom) {
    // Stateless decoding reports a sequence cut off at the end as an error instead of holding it
    // back for a next chunk.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (bom == InitialBom::keep)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace vantle::text
