#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace vantle {

// A time in the sync wire format: seconds since 1970 as a JSON number, or
// null when absent.
struct WireTimestamp {
    std::optional<double> seconds;

    // Never fails: null, a value of another kind and a text that is no
    // internet date-time (RFC 3339) all read as absent. A number is taken as
    // it is; a date-time text may carry a fraction, cut to milliseconds.
    static WireTimestamp fromJson(const QJsonValue& value);
    // An optional member of `object`: nothing when the key is missing or null.
    static std::optional<WireTimestamp> optionalMember(const QJsonObject& object, QLatin1StringView key);
    // The seconds of an RFC 3339 date-time text, or nothing.
    static std::optional<double> parseInternetDateTime(const QString& text);

    friend bool operator==(const WireTimestamp&, const WireTimestamp&) = default;
};

} // namespace vantle
