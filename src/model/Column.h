/*
 * Defines a board column as a plain value with JSON coding, full equality and hashing for both Qt
 * and standard containers.
 */
#pragma once

#include "BoardEnums.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace vantle {

// One column of the board, ordered by `position` (0-based).
struct Column {
    QString id;
    QString title;
    qint64 position = 0;
    ColumnType type = ColumnType::standard;
    double createdAt = 0;

    QJsonObject toJson() const;
    // Throws DecodeError.
    static Column fromJson(const QJsonObject& object);

    // Compares all fields, so a renamed or moved column differs from its earlier copy although the
    // id is the same.
    friend bool operator==(const Column&, const Column&) = default;
};

size_t qHash(const Column& column, size_t seed = 0) noexcept;

} // namespace vantle

// Forwards to qHash, so both kinds of container use one hash definition.
template <>
struct std::hash<vantle::Column> {
    size_t operator()(const vantle::Column& column) const noexcept { return vantle::qHash(column); }
};
