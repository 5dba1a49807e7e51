/*
 * Turns hexadecimal text into opaque colours and remembers each result under the exact text it
 * came from. A lookup checks the map under the lock; on a miss it trims and scans the text with
 * the helpers here, then stores the colour under the lock again.
 */
#include "HexColorCache.h"

#include <QStringView>

#include <limits>

namespace vantle {

namespace {

// Combining marks count too, which isLetterOrNumber() alone would leave out, so a mark at either
// end stops the trimming.
bool isAlphanumeric(char32_t c) {
    const QChar::Category category = QChar::category(c);
    switch (category) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return QChar::isLetterOrNumber(c);
    }
}

// The text without the non-alphanumeric code points at either end.
QStringView trimmedToAlphanumerics(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        // A surrogate pair is judged and skipped as one code point; a lone surrogate counts as one
        // unit.
        const qsizetype width = QChar::isHighSurrogate(text[begin].unicode()) && begin + 1 < end ? 2 : 1;
        const char32_t c = width == 2 ? QChar::surrogateToUcs4(text[begin], text[begin + 1]) : text[begin].unicode();
        if (isAlphanumeric(c))
            break;
        begin += width;
    }
    while (end > begin) {
        const qsizetype width = QChar::isLowSurrogate(text[end - 1].unicode()) && end - 2 >= begin ? 2 : 1;
        const char32_t c = width == 2 ? QChar::surrogateToUcs4(text[end - 2], text[end - 1]) : text[end - 1].unicode();
        if (isAlphanumeric(c))
            break;
        end -= width;
    }
    return text.mid(begin, end - begin);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads a hexadecimal number the way a text scanner does: an optional 0x,
// then digits up to the first non-digit; too many digits saturate.
quint64 scanHex(QStringView text) {
    // The prefix is dropped only when a digit follows it: "0x" alone stops at the x and reads as
    // 0.
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') && hexDigit(text[2]) >= 0)
        text = text.mid(2);
    quint64 value = 0;
    for (QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        // Shifting a larger value would lose its top digit. Seventeen significant digits therefore
        // saturate, and the low 24 bits read as white.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            value = std::numeric_limits<quint64>::max();
        else
            value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

HexColorCache& HexColorCache::shared() {
    static HexColorCache* instance = new HexColorCache();
    return *instance;
}

QColor HexColorCache::parse(const QString& hex) {
    const quint64 value = scanHex(trimmedToAlphanumerics(hex));
    // "#daff7d" gives 218, 255, 125. Short forms are not widened: "#fff" is 0x000fff, so 0, 15,
    // 255.
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor HexColorCache::color(const QString& hex) {
    {
        QMutexLocker lock(&m_lock);
        if (auto it = m_cache.constFind(hex); it != m_cache.constEnd())
            return *it;
    }
    // The first lock has to be released by now, as QMutex is not recursive and is taken again
    // below.
    const QColor made = parse(hex);
    m_parses.fetch_add(1);
    QMutexLocker lock(&m_lock);
    m_cache.insert(hex, made);
    return made;
}

} // namespace vantle
