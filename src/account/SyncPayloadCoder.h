#pragma once

#include "model/Card.h"
#include "model/Column.h"

#include <QString>

#include <optional>

namespace vantle {

// The one encoder of sync-queue payloads: a card or a column as the JSON
// text of its wire form (CardWire, ColumnWire).
class SyncPayloadCoder {
public:
    SyncPayloadCoder() = delete;

    // `updatedAt` in seconds since 1970; absent, the clock is read once.
    // Throws WireJsonWriter::InvalidValue for a time that is not finite;
    // callers then queue the row without a payload.
    static QString encodeCardPayload(const Card& card, std::optional<double> updatedAt = std::nullopt);
    static QString encodeColumnPayload(const Column& column, std::optional<double> updatedAt = std::nullopt);
};

} // namespace vantle
