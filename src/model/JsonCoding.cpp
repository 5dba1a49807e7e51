#include "JsonCoding.h"

#include <cmath>

namespace vantle {

QJsonValue JsonReader::required(QLatin1StringView key) const {
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        throw DecodeError(QStringLiteral("%1: missing key \"%2\"").arg(QLatin1StringView(m_typeName), key));
    return it.value();
}

std::optional<QJsonValue> JsonReader::optional(QLatin1StringView key) const {
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

DecodeError JsonReader::wrongKind(QLatin1StringView key, const char* expected) const {
    return DecodeError(QStringLiteral("%1: key \"%2\" must hold %3")
                           .arg(QLatin1StringView(m_typeName), key, QLatin1StringView(expected)));
}

DecodeError JsonReader::unknownValue(QLatin1StringView key, const QString& text) const {
    return DecodeError(QStringLiteral("%1: key \"%2\" holds the unknown value \"%3\"")
                           .arg(QLatin1StringView(m_typeName), key, text));
}

QString JsonReader::string(QLatin1StringView key) const {
    const QJsonValue value = required(key);
    if (!value.isString())
        throw wrongKind(key, "a string");
    return value.toString();
}

std::optional<QString> JsonReader::optionalString(QLatin1StringView key) const {
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw wrongKind(key, "a string");
    return value->toString();
}

qint64 JsonReader::integer(QLatin1StringView key) const {
    const QJsonValue value = required(key);
    if (!value.isDouble())
        throw wrongKind(key, "a number");
    // A value stored as a whole 64-bit number converts exactly; a fraction or
    // one out of range does not.
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw wrongKind(key, "a whole number");
    return value.toInteger(static_cast<qint64>(d));
}

double JsonReader::number(QLatin1StringView key) const {
    const QJsonValue value = required(key);
    if (!value.isDouble())
        throw wrongKind(key, "a number");
    return value.toDouble();
}

std::optional<double> JsonReader::optionalNumber(QLatin1StringView key) const {
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        throw wrongKind(key, "a number");
    return value->toDouble();
}

bool JsonReader::boolean(QLatin1StringView key) const {
    const QJsonValue value = required(key);
    if (!value.isBool())
        throw wrongKind(key, "a boolean");
    return value.toBool();
}

} // namespace vantle
