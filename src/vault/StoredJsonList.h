#pragma once

#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <optional>

namespace vantle {

// A list kept in the user defaults as data holding a compact JSON array, one
// object per element (T::toJson / T::fromJson).

// Nothing when no data is stored or it holds no JSON array; elements that do
// not decode are skipped.
template <typename T>
std::optional<QList<T>> readStoredJsonList(const Defaults& defaults, const QString& key) {
    const std::optional<QByteArray> data = defaults.data(key);
    if (!data)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue& value : document.array()) {
        if (std::optional<T> element = T::fromJson(value))
            list << *element;
    }
    return list;
}

template <typename T>
void writeStoredJsonList(Defaults& defaults, const QString& key, const QList<T>& list) {
    QJsonArray array;
    for (const T& element : list)
        array.append(element.toJson());
    defaults.setData(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace vantle
