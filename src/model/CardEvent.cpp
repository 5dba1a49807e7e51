/*
 * Codes one history entry to JSON and back and hashes it, with kind and actor travelling as the
 * texts of their EnumText tables.
 */
#include "CardEvent.h"

#include "HashHelpers.h"
#include "JsonCoding.h"

using namespace Qt::StringLiterals;

namespace vantle {

QJsonObject CardEvent::toJson() const {
    QJsonObject object{{"id", id},
                       {"cardId", cardId},
                       {"kind", toString(kind)},
                       {"actor", toString(actor)},
                       {"createdAt", createdAt}};
    insertOptional(object, "detail"_L1, detail);
    return object;
}

CardEvent CardEvent::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "CardEvent");
    // Filled by position, so this order must match the field order in the struct. The two
    // neighbouring ids are both strings: swapping them would still compile.
    return CardEvent{in.string("id"_L1),
                     in.string("cardId"_L1),
                     in.enumeration<Kind>("kind"_L1),
                     in.enumeration<Actor>("actor"_L1),
                     in.optionalString("detail"_L1),
                     in.number("createdAt"_L1)};
}

// Covers each field that the defaulted equality compares.
size_t qHash(const CardEvent& event, size_t seed) noexcept {
    return qHashMulti(seed, event.id, event.cardId, event.kind, event.actor, OptionalHash{event.detail},
                      event.createdAt);
}

} // namespace vantle
