#pragma once

#include "DecodeError.h"
#include "EnumText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

template <typename T>
QList<T> fromJsonArray(const QJsonArray& array);

// Strict reading of a coded record: required keys must be present with the
// right kind of value, optional keys may be absent or null, enumeration texts
// must be known ones, and keys nobody asks for are ignored. Every failure
// throws DecodeError naming the record and the key.
class JsonReader {
public:
    JsonReader(const QJsonObject& object, const char* typeName) : m_object(object), m_typeName(typeName) {}

    QString string(QLatin1StringView key) const;
    std::optional<QString> optionalString(QLatin1StringView key) const;
    // A whole number within the 64-bit range.
    qint64 integer(QLatin1StringView key) const;
    double number(QLatin1StringView key) const;
    std::optional<double> optionalNumber(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const;

    template <HasEnumText E>
    E enumeration(QLatin1StringView key) const {
        return toEnum<E>(key, string(key));
    }

    template <HasEnumText E>
    std::optional<E> optionalEnumeration(QLatin1StringView key) const {
        const auto text = optionalString(key);
        if (!text)
            return std::nullopt;
        return toEnum<E>(key, *text);
    }

    // An array whose every element is an object that T::fromJson accepts.
    template <typename T>
    QList<T> list(QLatin1StringView key) const {
        return fromJsonArray<T>(required(key, &QJsonValue::isArray, "an array").toArray());
    }

private:
    using Kind = bool (QJsonValue::*)() const;

    QJsonValue required(QLatin1StringView key) const;
    QJsonValue required(QLatin1StringView key, Kind isKind, const char* expected) const;
    // Nothing for an absent or null value.
    std::optional<QJsonValue> optional(QLatin1StringView key) const;
    std::optional<QJsonValue> optional(QLatin1StringView key, Kind isKind, const char* expected) const;
    DecodeError wrongKind(QLatin1StringView key, const char* expected) const;
    DecodeError unknownValue(QLatin1StringView key, const QString& text) const;

    template <HasEnumText E>
    E toEnum(QLatin1StringView key, const QString& text) const {
        if (const auto value = fromString<E>(text))
            return *value;
        throw unknownValue(key, text);
    }

    const QJsonObject& m_object;
    const char* m_typeName;
};

// Writing side: an optional that holds nothing leaves its key out.
inline void insertOptional(QJsonObject& object, QLatin1StringView key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

inline void insertOptional(QJsonObject& object, QLatin1StringView key, const std::optional<double>& value) {
    if (value)
        object.insert(key, *value);
}

template <HasEnumText E>
void insertOptional(QJsonObject& object, QLatin1StringView key, const std::optional<E>& value) {
    if (value)
        object.insert(key, toString(*value));
}

template <typename T>
QJsonArray toJsonArray(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return array;
}

// Decodes every element with T::fromJson; throws DecodeError when any fails.
template <typename T>
QList<T> fromJsonArray(const QJsonArray& array) {
    QList<T> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            throw DecodeError(QStringLiteral("Expected an array of objects"));
        items.append(T::fromJson(element.toObject()));
    }
    return items;
}

} // namespace vantle
