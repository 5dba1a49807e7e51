/*
 * Carries board columns between the model and table `columns`. The type is kept as text in the
 * record and becomes an enum only in toColumn(), so an unknown text does not fail the read.
 */
#include "ColumnRecord.h"

#include "RecordRow.h"

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
// Shared by insert() and update(), so a new table column is added once for both.
std::vector<ColumnValue> columnValues(const ColumnRecord& r) {
    return {
        {"id"_L1, r.id},
        {"title"_L1, r.title},
        {"position"_L1, r.position},
        {"type"_L1, r.type},
        {"createdAt"_L1, r.createdAt},
        {"updatedAt"_L1, r.updatedAt},
    };
}
} // namespace

// In updatedAt(updatedAt) the outer name is the member and the inner one the parameter.
ColumnRecord::ColumnRecord(const Column& column, double updatedAt)
    : id(column.id), title(column.title), position(column.position), type(toString(column.type)),
      createdAt(column.createdAt), updatedAt(updatedAt) {}

ColumnRecord ColumnRecord::fromRow(const db::Row& row) {
    const RowReader in(row, "columns");
    ColumnRecord r;
    r.id = in.text("id"_L1);
    r.title = in.text("title"_L1);
    r.position = in.integer("position"_L1);
    // Handles NULL only; an unknown text passes through here and is replaced in toColumn().
    r.type = in.optionalText("type"_L1).value_or(QStringLiteral("standard"));
    r.createdAt = in.real("createdAt"_L1);
    r.updatedAt = in.real("updatedAt"_L1);
    return r;
}

Column ColumnRecord::toColumn() const {
    // updatedAt has no counterpart in Column and is dropped, which is why the constructor asks for
    // it again.
    return Column{id, title, position, fromString<ColumnType>(type).value_or(ColumnType::standard), createdAt};
}

void ColumnRecord::insert(db::Connection& conn) const { insertRow(conn, "columns"_L1, columnValues(*this)); }

void ColumnRecord::update(db::Connection& conn) const {
    updateRow(conn, "columns"_L1, columnValues(*this), {"id"_L1});
}

} // namespace vantle
