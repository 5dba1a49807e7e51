/*
 * Codes a card to a JSON object and back. Both directions take their key texts from
 * Card::CodingKeys through key(), so a key is spelled only in the header's table. Fields a card
 * must have go into the object's initialiser, while optional ones pass through insertOptional. The
 * view-state flags take part in neither direction, so a round trip loses them.
 */
#include "Card.h"

#include "JsonCoding.h"

namespace vantle {

namespace {
// A new key needs an entry in EnumText<Card::CodingKeys> as well as an enumerator, and the array
// size of 19 there has to grow with it.
QLatin1StringView key(Card::CodingKeys k) { return textOf(k); }
} // namespace

QJsonObject Card::toJson() const {
    using K = CodingKeys;
    QJsonObject object{{key(K::id), id},
                       {key(K::columnId), columnId},
                       {key(K::title), title},
                       {key(K::position), position},
                       {key(K::tags), toJsonArray(tags)},
                       {key(K::attachments), toJsonArray(attachments)},
                       {key(K::isDone), isDone},
                       {key(K::createdAt), createdAt}};
    // QJsonObject keeps its keys sorted, so adding these after the others has no effect on the
    // coded form.
    insertOptional(object, key(K::description), description);
    insertOptional(object, key(K::context), context);
    insertOptional(object, key(K::contextSnippet), contextSnippet);
    insertOptional(object, key(K::source), source);
    insertOptional(object, key(K::sourceId), sourceId);
    insertOptional(object, key(K::sourceMeetingTitle), sourceMeetingTitle);
    insertOptional(object, key(K::topicKey), topicKey);
    insertOptional(object, key(K::priority), priority);
    insertOptional(object, key(K::dueDate), dueDate);
    insertOptional(object, key(K::cardType), cardType);
    insertOptional(object, key(K::confidence), confidence);
    return object;
}

Card Card::fromJson(const QJsonObject& object) {
    using K = CodingKeys;
    const JsonReader in(object, "Card");
    // Starts from the member defaults, which is how the view-state flags end up false.
    Card card;
    card.id = in.string(key(K::id));
    card.columnId = in.string(key(K::columnId));
    card.title = in.string(key(K::title));
    card.description = in.optionalString(key(K::description));
    card.context = in.optionalString(key(K::context));
    card.contextSnippet = in.optionalString(key(K::contextSnippet));
    card.position = in.integer(key(K::position));
    // The enum type has to be named, as the key does not tell which texts are valid here.
    card.source = in.optionalEnumeration<CardSource>(key(K::source));
    card.sourceId = in.optionalString(key(K::sourceId));
    card.sourceMeetingTitle = in.optionalString(key(K::sourceMeetingTitle));
    card.topicKey = in.optionalString(key(K::topicKey));
    card.tags = in.list<Tag>(key(K::tags));
    card.priority = in.optionalEnumeration<Priority>(key(K::priority));
    card.dueDate = in.optionalString(key(K::dueDate));
    card.cardType = in.optionalEnumeration<CardType>(key(K::cardType));
    card.confidence = in.optionalNumber(key(K::confidence));
    card.attachments = in.list<CardAttachment>(key(K::attachments));
    card.isDone = in.boolean(key(K::isDone));
    card.createdAt = in.number(key(K::createdAt));
    return card;
}

} // namespace vantle
