#pragma once

#include "db/Connection.h"
#include "db/Row.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace vantle {

// Reads the columns of one row into a record's fields. A required field that
// is NULL, missing or of a kind that does not convert throws DecodeError
// naming the table and column; an optional one reads as nothing then.
// Text fields take any non-NULL value the way SQLite converts it; integers
// take whole numbers; reals and booleans take numbers.
class RowReader {
public:
    RowReader(const db::Row& row, const char* table) : m_row(row), m_table(table) {}

    QString text(QLatin1StringView column) const;
    std::optional<QString> optionalText(QLatin1StringView column) const;
    qint64 integer(QLatin1StringView column) const;
    double real(QLatin1StringView column) const;
    std::optional<double> optionalReal(QLatin1StringView column) const;
    bool boolean(QLatin1StringView column) const;

private:
    const db::SqlValue* present(QLatin1StringView column) const;
    [[noreturn]] void fail(QLatin1StringView column, const char* problem) const;

    const db::Row& m_row;
    const char* m_table;
};

// One column of a record and the value it stores.
struct ColumnValue {
    QLatin1StringView column;
    db::SqlValue value;
};

// INSERT INTO <table> (<columns>) VALUES (?, …): an existing key fails with
// SQLite's constraint error.
void insertRow(db::Connection& conn, QLatin1StringView table, const std::vector<ColumnValue>& values);

// UPDATE <table> SET <every column> = ? WHERE <key columns> = ?. Throws
// db::RecordNotFound when no row has the record's key.
void updateRow(db::Connection& conn, QLatin1StringView table, const std::vector<ColumnValue>& values,
               std::initializer_list<QLatin1StringView> keyColumns);

} // namespace vantle
