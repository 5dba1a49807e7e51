/*
 * Builds one JSON object by appending members to a single byte buffer that starts as an opening
 * brace. Each plain adder writes the key, which also places the comma, and then the value; the
 * optional adders forward to these or write nothing. Keys are not compared with earlier ones, so a
 * key added twice appears twice.
 */
#include "WireJsonWriter.h"

#include <cmath>

namespace vantle {

namespace {
// Every double of this size or less that has no fraction is an exact integer.
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

void appendNumber(QByteArray& out, double value, QLatin1StringView key) {
    if (!std::isfinite(value))
        throw WireJsonWriter::InvalidValue(QStringLiteral("The value of \"%1\" is not a finite number").arg(key));
    // The bound keeps the cast to qint64 in range and exact: 12.0 is written as 12, while 1.5
    // takes the shortest form that reads back as the same double.
    if (std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger)
        out += QByteArray::number(static_cast<qint64>(value));
    else
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

void WireJsonWriter::addKey(QLatin1StringView key) {
    // Until the first member the buffer holds just the opening brace, so a size above 1 means a
    // comma is due.
    if (m_bytes.size() > 1)
        m_bytes += ',';
    appendString(m_bytes, key);
    m_bytes += ':';
}

void WireJsonWriter::addString(QLatin1StringView key, const QString& value) {
    addKey(key);
    appendString(m_bytes, value);
}

void WireJsonWriter::addInteger(QLatin1StringView key, qint64 value) {
    addKey(key);
    m_bytes += QByteArray::number(value);
}

void WireJsonWriter::addBool(QLatin1StringView key, bool value) {
    addKey(key);
    m_bytes += value ? "true" : "false";
}

void WireJsonWriter::addTimestamp(QLatin1StringView key, const WireTimestamp& value) {
    // Checked before the key is written, so a failure leaves no half member.
    QByteArray number;
    if (value.seconds)
        appendNumber(number, *value.seconds, key);
    else
        number = "null";
    addKey(key);
    m_bytes += number;
}

void WireJsonWriter::addOptionalString(QLatin1StringView key, const std::optional<QString>& value) {
    if (value)
        addString(key, *value);
}

void WireJsonWriter::addOptionalInteger(QLatin1StringView key, const std::optional<qint64>& value) {
    if (value)
        addInteger(key, *value);
}

// An empty optional leaves the key out, whereas a timestamp without seconds still writes the key,
// with null.
void WireJsonWriter::addOptionalTimestamp(QLatin1StringView key, const std::optional<WireTimestamp>& value) {
    if (value)
        addTimestamp(key, *value);
}

QByteArray WireJsonWriter::stringArray(const QStringList& values) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, values[i]);
    }
    return out + ']';
}

void WireJsonWriter::appendString(QByteArray& out, const QString& value) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c; // UTF-8 bytes of other characters pass as they are
            }
        }
    }
    out += '"';
}

} // namespace vantle
