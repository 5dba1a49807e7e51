/*
 * Builds the sync wire form of a board column and carries it to and from JSON. toJson() and
 * fromJson() name the same six keys separately, so a change of key has to be made in both.
 */
#include "ColumnWire.h"

#include "WireJsonWriter.h"
#include "model/JsonCoding.h"

namespace vantle {

namespace {
using L = QLatin1StringView;
}

// userId stays empty, and updatedAt is the caller's time, not one read from the column.
ColumnWire ColumnWire::fromColumn(const Column& column, double updatedAt) {
    ColumnWire wire;
    wire.id = column.id;
    wire.title = column.title;
    wire.type = toString(column.type);
    wire.position = column.position;
    wire.updatedAt = WireTimestamp{updatedAt};
    return wire;
}

QByteArray ColumnWire::toJson() const {
    WireJsonWriter w;
    w.addString(L("id"), id);
    w.addOptionalString(L("user_id"), userId);
    w.addString(L("title"), title);
    w.addString(L("type"), type);
    w.addInteger(L("position"), position);
    w.addOptionalTimestamp(L("updated_at"), updatedAt);
    return w.toJson();
}

ColumnWire ColumnWire::fromJson(const QJsonObject& object) {
    const JsonReader r(object, "ColumnWire");
    ColumnWire wire;
    wire.id = r.string(L("id"));
    wire.userId = r.optionalString(L("user_id"));
    wire.title = r.string(L("title"));
    // Kept as text and not checked against the known column types.
    wire.type = r.string(L("type"));
    wire.position = r.integer(L("position"));
    wire.updatedAt = WireTimestamp::optionalMember(object, L("updated_at"));
    return wire;
}

} // namespace vantle
