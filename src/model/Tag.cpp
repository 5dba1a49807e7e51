/*
 * Converts a tag to and from JSON under matching keys, and hashes the same four fields that
 * equality compares, so equal tags hash alike under one seed.
 */
#include "Tag.h"

#include "JsonCoding.h"

using namespace Qt::StringLiterals;

namespace vantle {

QJsonObject Tag::toJson() const {
    return QJsonObject{{"id", id}, {"name", name}, {"color", color}, {"createdAt", createdAt}};
}

Tag Tag::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "Tag");
    return Tag{in.string("id"_L1), in.string("name"_L1), in.string("color"_L1), in.number("createdAt"_L1)};
}

size_t qHash(const Tag& tag, size_t seed) noexcept {
    return qHashMulti(seed, tag.id, tag.name, tag.color, tag.createdAt);
}

} // namespace vantle
