#pragma once

#include "model/EnumText.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// What a favourite's target names: a FileEntry id, or a registered folder's path.
enum class FavoriteType { file, folder };

template <>
struct EnumText<FavoriteType> {
    static constexpr std::array<std::pair<FavoriteType, const char*>, 2> entries{{
        {FavoriteType::file, "file"},
        {FavoriteType::folder, "folder"},
    }};
};

// One favourite of the files sidebar.
struct FavoriteItem {
    QString id;
    FavoriteType type = FavoriteType::file;
    QString targetId;
    qint64 position = 0;
    double addedAt = 0;

    bool operator==(const FavoriteItem&) const = default;

    // {"id", "type", "targetId", "position", "addedAt"}; all five are
    // required when reading, other keys are ignored.
    QJsonObject toJson() const;
    static std::optional<FavoriteItem> fromJson(const QJsonValue& value);
};

} // namespace vantle
