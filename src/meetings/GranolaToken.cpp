/*
 * Converts the token to and from its JSON object. Reading looks each field up under two spellings
 * and then checks its type, so a wrong kind of value throws instead of turning into an empty
 * string or zero. Absent optional fields keep the defaults of the struct, such as 3600 for the
 * lifetime.
 */
#include "GranolaToken.h"

#include "model/DecodeError.h"

#include <QJsonValue>

#include <cmath>

namespace vantle {

namespace {
// The value under `key`, else under `legacyKey`; null counts as absent.
std::optional<QJsonValue> member(const QJsonObject& object, const char* key, const char* legacyKey) {
    // A null under the first key falls through to the second, but an empty string does not: it is
    // a value and is returned.
    for (const char* name : {key, legacyKey}) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return std::nullopt;
}

QString stringValue(const QJsonValue& value, const char* key) {
    if (!value.isString())
        throw DecodeError(QStringLiteral("Granola token: \"%1\" is not a string.").arg(QLatin1String(key)));
    return value.toString();
}

// Accepts 3600 or 3600.0 and rejects 3600.5. The bound lies just under the largest qint64, about
// 9.22e18, because converting a double beyond that range is undefined.
qint64 integerValue(const QJsonValue& value, const char* key) {
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) >= 9.2e18)
        throw DecodeError(QStringLiteral("Granola token: \"%1\" is not an integer.").arg(QLatin1String(key)));
    return qint64(number);
}
} // namespace

QJsonObject GranolaToken::toJson() const {
    QJsonObject object{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("expires_in"), double(expiresIn)},
        {QStringLiteral("obtained_at"), obtainedAt},
    };
    if (refreshToken)
        object.insert(QStringLiteral("refresh_token"), *refreshToken);
    return object;
}

GranolaToken GranolaToken::fromJson(const QJsonObject& object) {
    GranolaToken token;
    const auto access = member(object, "access_token", "accessToken");
    if (access)
        token.accessToken = stringValue(*access, "access_token");
    // One check covers both a missing and an empty access token, since the field starts out empty.
    if (token.accessToken.isEmpty())
        throw DecodeError(QStringLiteral("Granola token response did not include an access token."));
    if (const auto value = member(object, "refresh_token", "refreshToken"))
        token.refreshToken = stringValue(*value, "refresh_token");
    if (const auto value = member(object, "client_id", "clientId"))
        token.clientId = stringValue(*value, "client_id");
    if (const auto value = member(object, "expires_in", "expiresIn"))
        token.expiresIn = integerValue(*value, "expires_in");
    if (const auto value = member(object, "obtained_at", "obtainedAt")) {
        if (!value->isDouble())
            throw DecodeError(QStringLiteral("Granola token: \"obtained_at\" is not a number."));
        token.obtainedAt = value->toDouble();
    }
    return token;
}

} // namespace vantle
