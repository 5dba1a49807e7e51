/*
 * Turns database rows into typed record fields and writes records back as parameterised SQL. Each
 * reader method goes through present(), which treats a missing column and a NULL alike, then
 * through one of the converters asInteger, asReal or asText; a required field that yields nothing
 * ends in fail(). RowReader keeps only a reference to the row and the table name pointer, so both
 * must outlive it. insertRow and updateRow build their statements from the same column list, with
 * values bound and names placed in the text.
 */
#include "RecordRow.h"

#include "DecodeError.h"

#include "db/RecordNotFound.h"

#include <QStringList>

#include <cmath>
#include <variant>

namespace vantle {

namespace {
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Accepts a real only when it is whole and fits: 3.0 gives 3, while 3.5, an infinity or a text
// such as "3" gives nothing.
std::optional<qint64> asInteger(const db::SqlValue& value) {
    if (const auto* i = std::get_if<qint64>(&value.storage()))
        return *i;
    if (const auto* d = std::get_if<double>(&value.storage())) {
        // The upper bound is exclusive because 2^63 is representable as a double but not as
        // qint64, and converting an out-of-range double is undefined behaviour.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return static_cast<qint64>(*d);
    }
    return std::nullopt;
}

// Integers above 2^53 in magnitude may be rounded here, since a double cannot hold them all
// exactly.
std::optional<double> asReal(const db::SqlValue& value) {
    if (const auto* i = std::get_if<qint64>(&value.storage()))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value.storage()))
        return *d;
    return std::nullopt;
}

// Only NULL gives nothing; numbers are formatted and blobs decoded as UTF-8, so 42 reads as "42".
std::optional<QString> asText(const db::SqlValue& value) {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::optional<QString> { return std::nullopt; },
                          [](qint64 i) -> std::optional<QString> { return QString::number(i); },
                          [](double d) -> std::optional<QString> { return QString::number(d, 'g', 15); },
                          [](const QString& s) -> std::optional<QString> { return s; },
                          [](const QByteArray& b) -> std::optional<QString> { return QString::fromUtf8(b); },
                      },
                      value.storage());
}
} // namespace

const db::SqlValue* RowReader::present(QLatin1StringView column) const {
    // One lookup per field: records read every column of every board row.
    const db::SqlValue* value = m_row.find(column);
    return value && !value->isNull() ? value : nullptr;
}

void RowReader::fail(QLatin1StringView column, const char* problem) const {
    // The multi-argument arg() substitutes in a single pass, so a percent sign inside one argument
    // is not taken for a placeholder.
    throw DecodeError(QStringLiteral("%1: column \"%2\" %3")
                          .arg(QLatin1StringView(m_table), column, QLatin1StringView(problem)));
}

QString RowReader::text(QLatin1StringView column) const {
    if (const auto value = optionalText(column))
        return *value;
    // fail() is [[noreturn]], which is why this path needs no return value.
    fail(column, "is NULL or missing");
}

std::optional<QString> RowReader::optionalText(QLatin1StringView column) const {
    const db::SqlValue* value = present(column);
    return value ? asText(*value) : std::nullopt;
}

qint64 RowReader::integer(QLatin1StringView column) const {
    const db::SqlValue* value = present(column);
    if (!value)
        fail(column, "is NULL or missing");
    if (const auto integer = asInteger(*value))
        return *integer;
    fail(column, "does not hold an integer");
}

double RowReader::real(QLatin1StringView column) const {
    const db::SqlValue* value = present(column);
    if (!value)
        fail(column, "is NULL or missing");
    if (const auto real = asReal(*value))
        return *real;
    fail(column, "does not hold a number");
}

std::optional<double> RowReader::optionalReal(QLatin1StringView column) const {
    const db::SqlValue* value = present(column);
    return value ? asReal(*value) : std::nullopt;
}

// Goes through real(), so a stored 0 or 0.0 is false, another number such as 1 is true, and NULL
// or text throws.
bool RowReader::boolean(QLatin1StringView column) const { return real(column) != 0; }

// Names cannot be bound as SQL parameters, so table and column names go into the text unquoted and
// must be fixed identifiers. Two entries a and b give "(a, b) VALUES (?, ?)".
void insertRow(db::Connection& conn, QLatin1StringView table, const std::vector<ColumnValue>& values) {
    QStringList columns;
    QStringList placeholders;
    db::Params params;
    for (const ColumnValue& entry : values) {
        columns << entry.column;
        placeholders << QStringLiteral("?");
        params.push_back(entry.value);
    }
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                 params);
}

void updateRow(db::Connection& conn, QLatin1StringView table, const std::vector<ColumnValue>& values,
               std::initializer_list<QLatin1StringView> keyColumns) {
    // Key values are collected apart from the assigned ones because their placeholders come later
    // in the statement; keyTexts serves only the error message.
    QStringList assignments;
    QStringList conditions;
    QStringList keyTexts;
    db::Params params;
    db::Params keyParams;
    for (const ColumnValue& entry : values) {
        assignments << QStringLiteral("%1 = ?").arg(entry.column);
        params.push_back(entry.value);
    }
    for (QLatin1StringView key : keyColumns) {
        // Each key's value is taken from `values`, so the list must contain every key column. The
        // key is also assigned, to the value it already has.
        for (const ColumnValue& entry : values) {
            if (entry.column == key) {
                conditions << QStringLiteral("%1 = ?").arg(key);
                keyParams.push_back(entry.value);
                keyTexts << QStringLiteral("%1: %2").arg(key, asText(entry.value).value_or(QStringLiteral("NULL")));
            }
        }
    }
    // Placeholders bind by position and WHERE follows SET, so the keys go last: four columns with
    // key id bind five parameters, the fifth being the id.
    params.insert(params.end(), keyParams.begin(), keyParams.end());
    conn.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(table, assignments.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" AND "))),
                 params);
    // SQLite counts a matched row as changed even when the new values equal the old, so zero means
    // that no row matched.
    if (conn.changes() == 0)
        throw db::RecordNotFound(table, keyTexts.join(QStringLiteral(", ")));
}

} // namespace vantle
