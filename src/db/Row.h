#pragma once

#include "SqlValue.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantle::db {

// One result row, read by column name. Names match exactly first, then without
// regard to ASCII case, as SQL names do. Accessors of the wrong storage class
// convert the way SQLite does (an integer read as text gives its digits, a text
// read as integer gives its leading digits, a real read as text gives up to 15
// significant digits). `has()` tells whether the row has a column of that name
// at all; every other accessor throws SqlError (SQLITE_ERROR, "no such column")
// for a name the row lacks, so a misspelt column never reads as empty.
class Row {
public:
    // The result column names of a statement, shared by every row it returns.
    struct Columns {
        explicit Columns(QStringList names);
        QStringList names;
        bool unique = true; // no name appears twice
    };

    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values);
    Row(std::shared_ptr<const Columns> columns, std::vector<SqlValue> values);

    // Empties the row for the next row of `columns`, keeping its storage,
    // and hands out its values to fill in column order.
    std::vector<SqlValue>& refill(const std::shared_ptr<const Columns>& columns);

    bool has(QAnyStringView column) const;
    // The column's value, or null when the row has no such column.
    const SqlValue* find(QAnyStringView column) const;
    bool isNull(QAnyStringView column) const;
    const SqlValue& value(QAnyStringView column) const;

    QString text(QAnyStringView column) const;   // NULL reads as ""
    qint64 integer(QAnyStringView column) const; // NULL reads as 0
    double real(QAnyStringView column) const;    // NULL reads as 0
    bool boolean(QAnyStringView column) const;   // a number != 0
    QByteArray blob(QAnyStringView column) const;
    std::optional<QString> optionalText(QAnyStringView column) const;
    std::optional<qint64> optionalInteger(QAnyStringView column) const;
    std::optional<double> optionalReal(QAnyStringView column) const;

    const QStringList& columns() const;
    const std::vector<SqlValue>& values() const { return m_values; }

private:
    int indexOf(QAnyStringView column) const;
    const SqlValue& at(QAnyStringView column) const;

    std::shared_ptr<const Columns> m_columns;
    std::vector<SqlValue> m_values;
    // Records read their columns in about the order of the table: the
    // search for the next name starts after the last one found.
    mutable int m_nextGuess = 0;
};

} // namespace vantle::db
