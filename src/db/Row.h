#pragma once

#include "SqlValue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantle::db {

// One result row, read by column name. Accessors of the wrong storage class
// convert the way SQLite does (an integer read as text gives its digits);
// `has()` tells whether the row has a column of that name at all.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values);

    bool has(const QString& column) const;
    bool isNull(const QString& column) const;
    const SqlValue& value(const QString& column) const;

    QString text(const QString& column) const;            // NULL reads as ""
    qint64 integer(const QString& column) const;          // NULL reads as 0
    double real(const QString& column) const;             // NULL reads as 0
    bool boolean(const QString& column) const;            // integer != 0
    QByteArray blob(const QString& column) const;
    std::optional<QString> optionalText(const QString& column) const;
    std::optional<qint64> optionalInteger(const QString& column) const;
    std::optional<double> optionalReal(const QString& column) const;

    const QStringList& columns() const;
    const std::vector<SqlValue>& values() const { return m_values; }

private:
    int indexOf(const QString& column) const;

    std::shared_ptr<const QStringList> m_columns;
    std::vector<SqlValue> m_values;
};

} // namespace vantle::db
