/*
 * Holds one SQL value as a variant whose empty state is NULL, with implicit constructors that
 * bring C++ and Qt types down to SQLite's storage classes.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vantle::db {

// One positional SQL parameter or column value. Outside values reach SQL only
// through these, never through the SQL text.
class SqlValue {
public:
    using Storage = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    SqlValue() = default; // NULL
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(int v) : m_value(qint64(v)) {}
    SqlValue(long v) : m_value(qint64(v)) {}
    SqlValue(long long v) : m_value(qint64(v)) {}
    // Widened to 64 bits, so 4294967295 stays positive.
    SqlValue(unsigned v) : m_value(qint64(v)) {}
    SqlValue(bool v) : m_value(qint64(v ? 1 : 0)) {}
    SqlValue(double v) : m_value(v) {}
    SqlValue(const QString& v) : m_value(v) {}
    SqlValue(QString&& v) : m_value(std::move(v)) {}
    // Without this overload a string literal would convert to bool and be stored as 1.
    SqlValue(const char* v) : m_value(QString::fromUtf8(v)) {}
    SqlValue(const QByteArray& v) : m_value(v) {}
    template <typename T>
    SqlValue(const std::optional<T>& v) {
        // An empty optional leaves the value NULL; a filled one goes through the constructor for
        // its own type.
        if (v)
            *this = SqlValue(*v);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const Storage& storage() const { return m_value; }

private:
    Storage m_value;
};

using Params = std::vector<SqlValue>;

} // namespace vantle::db
