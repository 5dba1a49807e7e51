/*
 * Turns a favourite into a JSON object and back. Reading is all or nothing: a missing key, a wrong
 * JSON type, an unknown type name or a fractional position gives nullopt, not a half-filled item.
 */
#include "FavoriteItem.h"

#include <QJsonValue>

#include <cmath>

namespace vantle {

QJsonObject FavoriteItem::toJson() const {
    return QJsonObject{
        {"id", id},
        {"type", toString(type)},
        {"targetId", targetId},
        {"position", position},
        {"addedAt", addedAt},
    };
}

std::optional<FavoriteItem> FavoriteItem::fromJson(const QJsonValue& value) {
    // A value that is no object gives an empty one here, so the lookups find nothing and the check
    // below refuses it.
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value("id");
    const QJsonValue type = object.value("type");
    const QJsonValue targetId = object.value("targetId");
    const QJsonValue position = object.value("position");
    const QJsonValue addedAt = object.value("addedAt");
    if (!value.isObject() || !id.isString() || !type.isString() || !targetId.isString() ||
        !position.isDouble() || !addedAt.isDouble())
        return std::nullopt;
    const std::optional<FavoriteType> kind = fromString<FavoriteType>(type.toString());
    const double pos = position.toDouble();
    // The position is an integer; 2^63 itself does not fit.
    if (!kind || pos != std::trunc(pos) || std::abs(pos) >= 9223372036854775808.0)
        return std::nullopt;
    // The checks above keep this cast in range: 3.0 becomes 3, while 3.5 has been refused.
    return FavoriteItem{id.toString(), *kind, targetId.toString(), static_cast<qint64>(pos), addedAt.toDouble()};
}

} // namespace vantle
