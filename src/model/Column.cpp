/*
 * Codes a board column to JSON and back and hashes it, with the type travelling as its enum text.
 */
#include "Column.h"

#include "JsonCoding.h"

using namespace Qt::StringLiterals;

namespace vantle {

QJsonObject Column::toJson() const {
    return QJsonObject{{"id", id}, {"title", title}, {"position", position}, {"type", toString(type)},
                       {"createdAt", createdAt}};
}

Column Column::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "Column");
    // Filled by position in the struct's field order; id and title are both strings, so a swap
    // would go unnoticed by the compiler.
    return Column{in.string("id"_L1), in.string("title"_L1), in.integer("position"_L1),
                  in.enumeration<ColumnType>("type"_L1), in.number("createdAt"_L1)};
}

size_t qHash(const Column& column, size_t seed) noexcept {
    return qHashMulti(seed, column.id, column.title, column.position, column.type, column.createdAt);
}

} // namespace vantle
