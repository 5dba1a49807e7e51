#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace vantle {

// A tag of cards and files. `name` is stored normalised (normalizedTagName)
// and is unique without regard to ASCII case; `color` is normally "#rrggbb".
struct Tag {
    QString id;
    QString name;
    QString color;
    double createdAt = 0;

    QJsonObject toJson() const;
    // Throws DecodeError.
    static Tag fromJson(const QJsonObject& object);

    friend bool operator==(const Tag&, const Tag&) = default;
};

size_t qHash(const Tag& tag, size_t seed = 0) noexcept;

} // namespace vantle

template <>
struct std::hash<vantle::Tag> {
    size_t operator()(const vantle::Tag& tag) const noexcept { return vantle::qHash(tag); }
};
