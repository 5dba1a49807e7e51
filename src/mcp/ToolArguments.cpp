/*
 * Reads optional members out of a tool call's JSON arguments. Each reader looks at the JSON type
 * first and converts nothing across types, so the string "5" is no integer. None of them reports
 * why a value is missing.
 */
#include "ToolArguments.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace vantle::toolargs {

std::optional<QString> optionalString(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> optionalBool(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> optionalInteger(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes as 3, while 3.5 reads as absent. Infinity equals its own trunc, so it needs the
    // separate finite test.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    // -2^63 itself fits qint64, so only smaller numbers are clamped; converting a double outside
    // the range is undefined behaviour.
    if (number < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

std::optional<QStringList> optionalStringList(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (!value.isArray())
        return std::nullopt;
    // An empty array gives an empty list, which differs from absent.
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

} // namespace vantle::toolargs
