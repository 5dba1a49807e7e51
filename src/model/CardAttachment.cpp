/*
 * Codes an attachment entry to JSON and back, and hashes it over the same two fields that equality
 * compares.
 */
#include "CardAttachment.h"

#include "JsonCoding.h"

using namespace Qt::StringLiterals;

namespace vantle {

QJsonObject CardAttachment::toJson() const { return QJsonObject{{"filename", filename}, {"createdAt", createdAt}}; }

CardAttachment CardAttachment::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "CardAttachment");
    // Aggregate initialisation: the values must stay in the order the struct declares its fields.
    return CardAttachment{in.string("filename"_L1), in.number("createdAt"_L1)};
}

size_t qHash(const CardAttachment& attachment, size_t seed) noexcept {
    return qHashMulti(seed, attachment.filename, attachment.createdAt);
}

} // namespace vantle
