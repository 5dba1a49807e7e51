/*
 * Reads typed values out of a JSON object and turns a missing key or a wrong kind of value into a
 * DecodeError. The typed getters go through the kind-checking overloads of required and optional,
 * which first look the key up and then test the value with a QJsonValue member function. A null
 * under a required key counts as present and then fails the kind check, while under an optional
 * key it counts as absent.
 */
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

QJsonValue JsonReader::required(QLatin1StringView key, Kind isKind, const char* expected) const {
    const QJsonValue value = required(key);
    if (!(value.*isKind)())
        throw wrongKind(key, expected);
    return value;
}

std::optional<QJsonValue> JsonReader::optional(QLatin1StringView key, Kind isKind, const char* expected) const {
    const auto value = optional(key);
    // A value that is present but of the wrong kind throws; it does not pass for an absent one.
    if (value && !((*value).*isKind)())
        throw wrongKind(key, expected);
    return value;
}

QString JsonReader::string(QLatin1StringView key) const {
    return required(key, &QJsonValue::isString, "a string").toString();
}

std::optional<QString> JsonReader::optionalString(QLatin1StringView key) const {
    const auto value = optional(key, &QJsonValue::isString, "a string");
    return value ? std::optional(value->toString()) : std::nullopt;
}

qint64 JsonReader::integer(QLatin1StringView key) const {
    const QJsonValue value = required(key, &QJsonValue::isDouble, "a number");
    // A value stored as a whole 64-bit number converts exactly; a fraction or
    // one out of range does not.
    const double d = value.toDouble();
    // The upper bound is excluded because 2^63 is one more than the largest qint64, while -2^63
    // still fits. The test has to precede the cast below, which is undefined for a value out of
    // range. 3.5 fails on its fraction.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw wrongKind(key, "a whole number");
    // Read again from the value rather than taken from d, since a double holds whole numbers
    // exactly only up to 2^53: a stored 9007199254740993 would come back as 9007199254740992.
    return value.toInteger(static_cast<qint64>(d));
}

double JsonReader::number(QLatin1StringView key) const {
    return required(key, &QJsonValue::isDouble, "a number").toDouble();
}

std::optional<double> JsonReader::optionalNumber(QLatin1StringView key) const {
    const auto value = optional(key, &QJsonValue::isDouble, "a number");
    return value ? std::optional(value->toDouble()) : std::nullopt;
}

bool JsonReader::boolean(QLatin1StringView key) const {
    return required(key, &QJsonValue::isBool, "a boolean").toBool();
}

} // namespace vantle
