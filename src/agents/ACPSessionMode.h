#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// One session mode the adapter offers (for example "acceptEdits").
struct ACPSessionMode {
    QString id;
    QString name;
    QString description;

    // A mode from one element of "availableModes"; none without a string "id".
    static std::optional<ACPSessionMode> fromJson(const QJsonObject& json);

    bool operator==(const ACPSessionMode&) const = default;
};

} // namespace vantle
