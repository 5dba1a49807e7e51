/*
 * Turns a board card into its sync wire form and carries that form to and from JSON. fromCard() is
 * the only step that knows the Card type and fills in the fixed values; toJson() and fromJson()
 * work on the wire struct alone. Those two name the same keys separately, so a key that is added
 * or renamed in one must change in the other as well.
 */
#include "CardWire.h"

#include "WireJsonWriter.h"
#include "model/JsonCoding.h"

#include <cmath>

namespace vantle {

namespace {
using L = QLatin1StringView;

// Truncated toward zero; nothing when the value has no 64-bit whole form.
std::optional<qint64> wholeNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Drops the fraction on either side of zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double whole = std::trunc(*value);
    // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits into qint64 and the
    // upper one is already one too large, hence "<" and ">=". Converting a value outside this
    // range would be undefined behaviour.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

// Reads a number that may be absent but must be whole when present. 3.0 gives 3; 3.5 truncates to
// 3, which differs from 3.5, and throws; 1e30 has no 64-bit form and throws too. Without a number
// the result is empty.
std::optional<qint64> optionalInteger(const QJsonObject& object, L key) {
    const std::optional<double> number = JsonReader(object, "CardWire").optionalNumber(key);
    const std::optional<qint64> whole = wholeNumber(number);
    if (number && (!whole || static_cast<double>(*whole) != *number))
        throw DecodeError(QStringLiteral("CardWire: key \"%1\" must hold a whole number").arg(key));
    return whole;
}
} // namespace

CardWire CardWire::fromCard(const Card& card, double updatedAt) {
    // Only the ids of the tags travel, in the card's order.
    QStringList tagIds;
    for (const Tag& tag : card.tags)
        tagIds.append(tag.id);

    // userId, linkedUrl and slackThreadId are not set below and stay empty.
    CardWire wire;
    wire.id = card.id;
    wire.columnId = card.columnId;
    wire.title = card.title;
    // The wire field is not optional, so a card without a description and one with an empty
    // description look the same after this.
    wire.description = card.description.value_or(QString());
    wire.context = card.context;
    wire.dueDate = card.dueDate;
    // Every card type other than decision is sent as "task".
    wire.cardType = card.cardType == CardType::decision ? QStringLiteral("decision") : QStringLiteral("task");
    wire.source = toString(card.source.value_or(CardSource::manual));
    wire.checkInMode = QStringLiteral("autonomous");
    // A fraction is cut off here, 87.6 to 87, because fromJson() refuses a confidence that is not
    // whole. A value that is not finite is left out.
    wire.confidence = wholeNumber(card.confidence);
    wire.position = card.position;
    // This is a JSON array held as text inside a string field, not a nested array; fromJson()
    // hands it back as the same kind of text without parsing it.
    wire.tagsJson = QString::fromUtf8(WireJsonWriter::stringArray(tagIds));
    wire.activityJson = QStringLiteral("[]");
    wire.isNew = card.isNew;
    wire.isNudge = card.isNudge;
    wire.isComplete = card.isDone;
    wire.createdAt = WireTimestamp{card.createdAt};
    // The change time is the caller's, not one read from the card, whereas createdAt above is the
    // card's own.
    wire.updatedAt = WireTimestamp{updatedAt};
    wire.slackUnreadCount = 0;
    if (card.priority)
        wire.priority = toString(*card.priority);
    wire.topicKey = card.topicKey;
    wire.contextSnippet = card.contextSnippet;
    wire.sourceId = card.sourceId;
    wire.sourceMeetingTitle = card.sourceMeetingTitle;
    return wire;
}

QByteArray CardWire::toJson() const {
    WireJsonWriter w;
    w.addString(L("id"), id);
    w.addOptionalString(L("user_id"), userId);
    w.addString(L("column_id"), columnId);
    w.addString(L("title"), title);
    w.addString(L("description"), description);
    w.addOptionalString(L("context"), context);
    w.addOptionalString(L("due_date"), dueDate);
    w.addOptionalString(L("linked_url"), linkedUrl);
    w.addString(L("card_type"), cardType);
    w.addString(L("source"), source);
    w.addString(L("check_in_mode"), checkInMode);
    w.addOptionalInteger(L("confidence"), confidence);
    w.addInteger(L("position"), position);
    w.addString(L("tags_json"), tagsJson);
    w.addString(L("activity_json"), activityJson);
    w.addBool(L("is_new"), isNew);
    w.addBool(L("is_nudge"), isNudge);
    w.addBool(L("is_complete"), isComplete);
    w.addOptionalTimestamp(L("created_at"), createdAt);
    w.addOptionalTimestamp(L("updated_at"), updatedAt);
    w.addOptionalString(L("slack_thread_id"), slackThreadId);
    w.addInteger(L("slack_unread_count"), slackUnreadCount);
    w.addOptionalString(L("priority"), priority);
    w.addOptionalString(L("topic_key"), topicKey);
    w.addOptionalString(L("context_snippet"), contextSnippet);
    w.addOptionalString(L("source_id"), sourceId);
    w.addOptionalString(L("source_meeting_title"), sourceMeetingTitle);
    return w.toJson();
}

// Fields that are std::optional in the struct use the optional readers, the rest are required, so
// the struct's defaults such as position 0 never stand in for a missing key. cardType, source and
// priority are kept as plain text and not checked against known values.
CardWire CardWire::fromJson(const QJsonObject& object) {
    const JsonReader r(object, "CardWire");
    CardWire wire;
    wire.id = r.string(L("id"));
    wire.userId = r.optionalString(L("user_id"));
    wire.columnId = r.string(L("column_id"));
    wire.title = r.string(L("title"));
    wire.description = r.string(L("description"));
    wire.context = r.optionalString(L("context"));
    wire.dueDate = r.optionalString(L("due_date"));
    wire.linkedUrl = r.optionalString(L("linked_url"));
    wire.cardType = r.string(L("card_type"));
    wire.source = r.string(L("source"));
    wire.checkInMode = r.string(L("check_in_mode"));
    // Goes through the helper rather than the reader, because a fractional number must be refused
    // here and not rounded.
    wire.confidence = optionalInteger(object, L("confidence"));
    wire.position = r.integer(L("position"));
    wire.tagsJson = r.string(L("tags_json"));
    wire.activityJson = r.string(L("activity_json"));
    wire.isNew = r.boolean(L("is_new"));
    wire.isNudge = r.boolean(L("is_nudge"));
    wire.isComplete = r.boolean(L("is_complete"));
    wire.createdAt = WireTimestamp::optionalMember(object, L("created_at"));
    wire.updatedAt = WireTimestamp::optionalMember(object, L("updated_at"));
    wire.slackThreadId = r.optionalString(L("slack_thread_id"));
    wire.slackUnreadCount = r.integer(L("slack_unread_count"));
    wire.priority = r.optionalString(L("priority"));
    wire.topicKey = r.optionalString(L("topic_key"));
    wire.contextSnippet = r.optionalString(L("context_snippet"));
    wire.sourceId = r.optionalString(L("source_id"));
    wire.sourceMeetingTitle = r.optionalString(L("source_meeting_title"));
    return wire;
}

} // namespace vantle
