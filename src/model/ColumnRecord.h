#pragma once

#include "Column.h"

#include "db/Connection.h"
#include "db/Row.h"

#include <QString>

namespace vantle {

// A row of table `columns`.
struct ColumnRecord {
    QString id;
    QString title;
    qint64 position = 0;
    QString type = QStringLiteral("standard"); // a ColumnType text value
    double createdAt = 0;
    double updatedAt = 0;

    ColumnRecord() = default;
    ColumnRecord(const Column& column, double updatedAt);

    // Throws DecodeError; a NULL type reads as "standard".
    static ColumnRecord fromRow(const db::Row& row);
    // A type that is not exactly a ColumnType text reads as standard.
    Column toColumn() const;

    void insert(db::Connection& conn) const;
    // Throws db::RecordNotFound when no row has this id.
    void update(db::Connection& conn) const;
};

} // namespace vantle
