/*
 * Converts a registered folder to a JSON object and back, refusing incomplete input.
 */
#include "RegisteredFolder.h"

#include <QJsonValue>

namespace vantle {

QJsonObject RegisteredFolder::toJson() const {
    return QJsonObject{{"path", path}, {"name", name}, {"addedAt", addedAt}};
}

std::optional<RegisteredFolder> RegisteredFolder::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value("path");
    const QJsonValue name = object.value("name");
    const QJsonValue addedAt = object.value("addedAt");
    // A missing key gives an undefined value, which fails its type check; an empty string or a
    // zero time passes.
    if (!value.isObject() || !path.isString() || !name.isString() || !addedAt.isDouble())
        return std::nullopt;
    return RegisteredFolder{path.toString(), name.toString(), addedAt.toDouble()};
}

} // namespace vantle
