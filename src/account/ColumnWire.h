#pragma once

#include "WireTimestamp.h"
#include "model/Column.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// A column in the sync wire format: 6 snake-case keys; no created time.
struct ColumnWire {
    QString id;
    std::optional<QString> userId;
    QString title;
    QString type;
    qint64 position = 0;
    std::optional<WireTimestamp> updatedAt;

    static ColumnWire fromColumn(const Column& column, double updatedAt);

    // Throws WireJsonWriter::InvalidValue for a time that is not finite.
    QByteArray toJson() const;
    // Throws DecodeError; unknown keys are ignored.
    static ColumnWire fromJson(const QJsonObject& object);

    friend bool operator==(const ColumnWire&, const ColumnWire&) = default;
};

} // namespace vantle
