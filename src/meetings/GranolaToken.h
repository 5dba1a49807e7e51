#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// The one Granola OAuth token of the user, kept as JSON in the defaults.
struct GranolaToken {
    QString accessToken;
    std::optional<QString> refreshToken;
    QString clientId; // from the dynamic registration
    qint64 expiresIn = 3600; // seconds
    double obtainedAt = 0;   // seconds since 1970

    // Always the snake-case keys; "refresh_token" left out when absent.
    QJsonObject toJson() const;
    // Reads the snake-case keys, falling back to the older camel-case ones
    // key by key. Throws DecodeError for a value of the wrong kind or a
    // missing or empty access token.
    static GranolaToken fromJson(const QJsonObject& object);

    friend bool operator==(const GranolaToken&, const GranolaToken&) = default;
};

} // namespace vantle
