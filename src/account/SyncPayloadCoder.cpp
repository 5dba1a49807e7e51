/*
 * Encodes a card or column as JSON text for the sync queue, by way of its wire form.
 */
#include "SyncPayloadCoder.h"

#include "CardWire.h"
#include "ColumnWire.h"
#include "platform/Clock.h"

namespace vantle {

// The optional is tested, not its value, so a time of 0 is kept.
QString SyncPayloadCoder::encodeCardPayload(const Card& card, std::optional<double> updatedAt) {
    return QString::fromUtf8(CardWire::fromCard(card, updatedAt ? *updatedAt : Clock::now()).toJson());
}

QString SyncPayloadCoder::encodeColumnPayload(const Column& column, std::optional<double> updatedAt) {
    return QString::fromUtf8(ColumnWire::fromColumn(column, updatedAt ? *updatedAt : Clock::now()).toJson());
}

} // namespace vantle
