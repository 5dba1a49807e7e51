#pragma once

#include "WireTimestamp.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// Writes one JSON object of the sync wire format, byte for byte: compact,
// keys in the order written, "/" escaped as "\/", whole numbers without a
// fraction, optionals that hold nothing left out.
class WireJsonWriter {
public:
    // A value JSON cannot hold (a number that is not finite).
    class InvalidValue : public Error {
    public:
        using Error::Error;
    };

    void addString(QLatin1StringView key, const QString& value);
    void addInteger(QLatin1StringView key, qint64 value);
    void addBool(QLatin1StringView key, bool value);
    // Throws InvalidValue for seconds that are not finite.
    void addTimestamp(QLatin1StringView key, const WireTimestamp& value);

    void addOptionalString(QLatin1StringView key, const std::optional<QString>& value);
    void addOptionalInteger(QLatin1StringView key, const std::optional<qint64>& value);
    void addOptionalTimestamp(QLatin1StringView key, const std::optional<WireTimestamp>& value);

    // The finished object.
    QByteArray toJson() const { return m_bytes + '}'; }

    // A compact JSON array of texts, written the same way.
    static QByteArray stringArray(const QStringList& values);

private:
    void addKey(QLatin1StringView key);
    static void appendString(QByteArray& out, const QString& value);

    QByteArray m_bytes = "{";
};

} // namespace vantle
