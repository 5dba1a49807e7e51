#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// One folder the user registered: `path` exactly as given (not normalised),
// `name` its last component at registration, `addedAt` seconds since 1970.
struct RegisteredFolder {
    QString path;
    QString name;
    double addedAt = 0;

    bool operator==(const RegisteredFolder&) const = default;

    // {"path", "name", "addedAt"}; all three are required when reading.
    QJsonObject toJson() const;
    static std::optional<RegisteredFolder> fromJson(const QJsonValue& value);
};

inline size_t qHash(const RegisteredFolder& folder, size_t seed = 0) noexcept {
    return qHashMulti(seed, folder.path, folder.name, folder.addedAt);
}

} // namespace vantle
