/*
 * Finds a row's values by column name and converts them to the type asked for. The typed accessors
 * go through at(), which gets a position from indexOf() and throws on a miss, while has() and
 * find() call indexOf() themselves and report the miss. Each accessor then branches on the storage
 * class held and leaves text and number parsing to the helpers at the top. Lookups share
 * m_nextGuess, which refill() sets back when the row is reused for the next result.
 */
#include "Row.h"

#include "SqlError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace vantle::db {

namespace {

// The longest prefix of `text` that SQLite would read as a number: blanks,
// sign, digits, fraction, exponent.
QByteArray numericPrefix(const QByteArray& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\f'))
        ++i;
    // Leading blanks are skipped here and left out of the result, which begins at the sign or
    // first digit.
    const qsizetype start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    qsizetype end = i;
    bool sawDigits = i > digitsStart;
    if (i < n && text[i] == '.') {
        ++i;
        const qsizetype fractionStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        // A point counts with digits on either side, so "5." and ".5" are numbers but a lone "."
        // is not.
        if (sawDigits || i > fractionStart) {
            sawDigits = true;
            end = i;
        }
    }
    if (sawDigits && end < n && (text[end] == 'e' || text[end] == 'E')) {
        qsizetype j = end + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        const qsizetype exponentStart = j;
        while (j < n && text[j] >= '0' && text[j] <= '9')
            ++j;
        // An exponent without digits is dropped: "12.5e+x" gives "12.5", because end stays where
        // the fraction stopped.
        if (j > exponentStart)
            end = j;
    }
    if (!sawDigits)
        return {};
    return text.mid(start, end - start);
}

// Converting a double outside the qint64 range is undefined in C++, so the limits are tested
// before the cast. double(max) rounds up to 2^63, one more than qint64 holds, hence >= rather than
// >. NaN reads as 0, and a fraction is cut toward zero.
qint64 clampedToInteger(double v) {
    if (std::isnan(v))
        return 0;
    if (v <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    if (v >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(v);
}

// Only the leading integer counts ("12.7" and "12e3" read as 12); strtoll
// clamps on overflow, as SQLite does.
qint64 textToInteger(const QByteArray& utf8) {
    return std::strtoll(utf8.constData(), nullptr, 10);
}

double textToReal(const QByteArray& utf8) {
    const QByteArray prefix = numericPrefix(utf8);
    return prefix.isEmpty() ? 0.0 : prefix.toDouble();
}

// SQLite renders a real with 15 significant digits and always with a decimal
// point, so that the text reads back as a real ("2.0", "1.0e+20").
QString realToText(double v) {
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    QString text = QString::number(v, 'g', 15);
    // The test for 'n' lets "nan" through without a ".0" added to it.
    if (text.contains(u'.') || text.contains(u'n'))
        return text;
    // The ".0" goes before an exponent, not after it: "1e+20" becomes "1.0e+20", while "2" has no
    // exponent and becomes "2.0".
    const qsizetype exponent = text.indexOf(u'e');
    text.insert(exponent < 0 ? text.size() : exponent, QStringLiteral(".0"));
    return text;
}

// Column names are nearly always ASCII literals: compare those directly
// rather than through a UTF-8 decoder. While both sides are ASCII, position i
// is the i-th character of each; a UTF-8 text never has fewer bytes than the
// same text has UTF-16 code units.
bool sameName(const QString& name, QAnyStringView column) {
    return column.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return QStringView(name) == view;
        } else {
            const auto* bytes = reinterpret_cast<const unsigned char*>(view.data());
            const QChar* chars = name.constData();
            const qsizetype common = std::min(name.size(), view.size());
            for (qsizetype i = 0; i < common; ++i) {
                // From the first byte outside ASCII, positions in the two texts may no longer
                // correspond, so the whole comparison is handed to Qt.
                if (bytes[i] >= 0x80)
                    return QAnyStringView::equal(name, column);
                if (chars[i].unicode() != bytes[i])
                    return false;
            }
            // The loop covers only the shorter length; "id" and "idx" agree that far and are told
            // apart here.
            return name.size() == view.size();
        }
    });
}

} // namespace

// The loop stops at the first repeated name. The comparison is case-sensitive, so "a" and "A"
// count as distinct, which suits the exact-match pass in indexOf() that relies on the flag.
Row::Columns::Columns(QStringList columnNames) : names(std::move(columnNames)) {
    for (qsizetype i = 0; unique && i < names.size(); ++i)
        unique = names.indexOf(names[i], i + 1) < 0;
}

// Copies the list and checks it for duplicates for each row built this way; rows sharing a ready
// Columns skip both. A null list gives a row without columns.
Row::Row(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
    : m_columns(columns ? std::make_shared<const Columns>(*columns) : nullptr), m_values(std::move(values)) {}

Row::Row(std::shared_ptr<const Columns> columns, std::vector<SqlValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values)) {}

std::vector<SqlValue>& Row::refill(const std::shared_ptr<const Columns>& columns) {
    // Comparing first spares the reference count updates when the next row comes from the same
    // statement.
    if (m_columns != columns)
        m_columns = columns;
    // clear() keeps the vector's capacity but destroys the values, so references and pointers got
    // earlier from value() or find() must not be used after a refill. Until the caller has filled
    // the vector, lookups find no column.
    m_values.clear();
    m_nextGuess = 0;
    return m_values;
}

// Tries exact matches first, then a case-insensitive pass from the left. A name without a value at
// its position is not found, as count is the smaller of the two sizes. An exact match updates
// m_nextGuess even though the method is const, so one Row must not be read from two threads at
// once.
int Row::indexOf(QAnyStringView column) const {
    if (!m_columns)
        return -1;
    const QStringList& names = m_columns->names;
    const int count = int(std::min<qsizetype>(names.size(), qsizetype(m_values.size())));
    // With every name distinct, any exact match is the first one, so the
    // search may start anywhere.
    const int start = m_columns->unique && m_nextGuess < count ? m_nextGuess : 0;
    for (int k = 0; k < count; ++k) {
        // Wraps around the end: with count 4 and start 2, the positions tried are 2, 3, 0, 1.
        const int i = start + k < count ? start + k : start + k - count;
        if (sameName(names[i], column)) {
            m_nextGuess = i + 1;
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (QAnyStringView::compare(names[i], column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The reference points into m_values and lasts only until the row is refilled, assigned or
// destroyed.
const SqlValue& Row::at(QAnyStringView column) const {
    const int index = indexOf(column);
    if (index < 0)
        throw SqlError(SQLITE_ERROR, QStringLiteral("no such column: %1").arg(column.toString()));
    return m_values[size_t(index)];
}

bool Row::has(QAnyStringView column) const {
    return indexOf(column) >= 0;
}

const SqlValue* Row::find(QAnyStringView column) const {
    const int index = indexOf(column);
    return index < 0 ? nullptr : &m_values[size_t(index)];
}

bool Row::isNull(QAnyStringView column) const {
    return at(column).isNull();
}

const SqlValue& Row::value(QAnyStringView column) const {
    return at(column);
}

QString Row::text(QAnyStringView column) const {
    const SqlValue::Storage& v = at(column).storage();
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v))
        return realToText(*d);
    if (const auto* b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    return {};
}

qint64 Row::integer(QAnyStringView column) const {
    const SqlValue::Storage& v = at(column).storage();
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return clampedToInteger(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return textToInteger(s->toUtf8());
    if (const auto* b = std::get_if<QByteArray>(&v))
        return textToInteger(*b);
    return 0;
}

double Row::real(QAnyStringView column) const {
    const SqlValue::Storage& v = at(column).storage();
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto* s = std::get_if<QString>(&v))
        return textToReal(s->toUtf8());
    if (const auto* b = std::get_if<QByteArray>(&v))
        return textToReal(*b);
    return 0;
}

// Reals and texts are compared as reals because integer() would cut the fraction: 0.5 and "0.5"
// are true here, though both read as 0 through integer(). NULL ends in integer() and is false.
bool Row::boolean(QAnyStringView column) const {
    const SqlValue::Storage& v = at(column).storage();
    if (const auto* d = std::get_if<double>(&v))
        return *d != 0;
    if (std::holds_alternative<QString>(v) || std::holds_alternative<QByteArray>(v))
        return real(column) != 0;
    return integer(column) != 0;
}

QByteArray Row::blob(QAnyStringView column) const {
    const SqlValue::Storage& v = at(column).storage();
    if (const auto* b = std::get_if<QByteArray>(&v))
        return *b;
    // NULL gives an empty array; numbers and texts give the UTF-8 bytes of their text form, so the
    // integer 12 yields the two bytes "12".
    if (std::holds_alternative<std::monostate>(v))
        return {};
    return text(column).toUtf8();
}

std::optional<QString> Row::optionalText(QAnyStringView column) const {
    // NULL must be tested before converting, since text() turns it into an empty string that looks
    // like a stored one. A missing column still throws.
    if (at(column).isNull())
        return std::nullopt;
    return text(column);
}

std::optional<qint64> Row::optionalInteger(QAnyStringView column) const {
    if (at(column).isNull())
        return std::nullopt;
    return integer(column);
}

std::optional<double> Row::optionalReal(QAnyStringView column) const {
    if (at(column).isNull())
        return std::nullopt;
    return real(column);
}

const QStringList& Row::columns() const {
    // A row without columns still has to return a reference, so it refers to one empty list that
    // lives as long as the program.
    static const QStringList none;
    return m_columns ? m_columns->names : none;
}

} // namespace vantle::db
