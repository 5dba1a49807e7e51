/*
 * Carries cards between the model and table `cards`. Reading goes from fromRow() to toCard(),
 * which is given the tags separately because the row does not supply them. Writing goes from a
 * record, usually built from a Card, through columnValues() into insert() or update().
 * Enumerations and attachments are held as text in the record and are interpreted only in
 * toCard(), so one odd value costs that field and not the card.
 */
#include "CardRecord.h"

#include "JsonCoding.h"
#include "RecordRow.h"

#include <QJsonDocument>

namespace vantle {

using namespace Qt::StringLiterals;

namespace {
// Compact form matters: an empty list becomes exactly "[]", the text decodeAttachments() tests for
// first.
QString encodeAttachments(const QList<CardAttachment>& attachments) {
    return QString::fromUtf8(QJsonDocument(toJsonArray(attachments)).toJson(QJsonDocument::Compact));
}

QList<CardAttachment> decodeAttachments(const QString& json) {
    // Nearly every card has none: no parser for those.
    if (json == QLatin1StringView("[]"))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Valid JSON that is not an array, such as an object, is treated like a parse error.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    // One entry that cannot be decoded empties the whole list; the entries before it are not kept.
    // The catch is what keeps a DecodeError from reaching the callers of toCard().
    try {
        return fromJsonArray<CardAttachment>(document.array());
    } catch (const DecodeError&) {
        return {};
    }
}

// Turns an enum into its stored text, keeping an absent value absent so that the column becomes
// NULL.
template <HasEnumText E> std::optional<QString> enumText(const std::optional<E>& value) {
    return value ? std::optional<QString>(toString(*value)) : std::nullopt;
}

// The reverse of enumText(). A NULL column and a text the enum does not know both give nullopt, so
// the card cannot tell them apart.
template <HasEnumText E> std::optional<E> enumValue(const std::optional<QString>& text) {
    return text ? fromString<E>(*text) : std::nullopt;
}

// The single list of columns for both insert() and update(). A new field must be added here, in
// fromRow(), in the constructor and in toCard(); one forgotten here is never written.
std::vector<ColumnValue> columnValues(const CardRecord& r) {
    return {
        {"id"_L1, r.id},
        {"columnId"_L1, r.columnId},
        {"title"_L1, r.title},
        {"description"_L1, r.description},
        {"context"_L1, r.context},
        {"contextSnippet"_L1, r.contextSnippet},
        {"position"_L1, r.position},
        {"source"_L1, r.source},
        {"sourceId"_L1, r.sourceId},
        {"sourceMeetingTitle"_L1, r.sourceMeetingTitle},
        {"topicKey"_L1, r.topicKey},
        {"tagsJson"_L1, r.legacyTagsJson},
        {"priority"_L1, r.priority},
        {"dueDate"_L1, r.dueDate},
        {"cardType"_L1, r.cardType},
        {"confidence"_L1, r.confidence},
        {"attachmentsJson"_L1, r.attachmentsJson},
        {"isDone"_L1, r.isDone},
        {"createdAt"_L1, r.createdAt},
        {"updatedAt"_L1, r.updatedAt},
    };
}
} // namespace

// legacyTagsJson and updatedAt are not initialised from the card and keep their member defaults,
// so a caller has to set updatedAt before writing. The card's tags are not carried over either.
CardRecord::CardRecord(const Card& card)
    : id(card.id), columnId(card.columnId), title(card.title), description(card.description),
      context(card.context), contextSnippet(card.contextSnippet), position(card.position),
      source(enumText(card.source)), sourceId(card.sourceId), sourceMeetingTitle(card.sourceMeetingTitle),
      topicKey(card.topicKey), priority(enumText(card.priority)), dueDate(card.dueDate),
      cardType(enumText(card.cardType)), confidence(card.confidence),
      attachmentsJson(encodeAttachments(card.attachments)), isDone(card.isDone), createdAt(card.createdAt) {}

// Reads columns by name, so their order in the query does not matter, but a query must select all
// of them.
CardRecord CardRecord::fromRow(const db::Row& row) {
    const RowReader in(row, "cards");
    CardRecord r;
    r.id = in.text("id"_L1);
    r.columnId = in.text("columnId"_L1);
    r.title = in.text("title"_L1);
    r.description = in.optionalText("description"_L1);
    r.context = in.optionalText("context"_L1);
    r.contextSnippet = in.optionalText("contextSnippet"_L1);
    r.position = in.integer("position"_L1);
    r.source = in.optionalText("source"_L1);
    r.sourceId = in.optionalText("sourceId"_L1);
    r.sourceMeetingTitle = in.optionalText("sourceMeetingTitle"_L1);
    r.topicKey = in.optionalText("topicKey"_L1);
    // Neither list may fail a whole board: a NULL reads as an empty list.
    r.legacyTagsJson = in.optionalText("tagsJson"_L1).value_or(QStringLiteral("[]"));
    r.priority = in.optionalText("priority"_L1);
    r.dueDate = in.optionalText("dueDate"_L1);
    r.cardType = in.optionalText("cardType"_L1);
    r.confidence = in.optionalReal("confidence"_L1);
    r.attachmentsJson = in.optionalText("attachmentsJson"_L1).value_or(QStringLiteral("[]"));
    r.isDone = in.boolean("isDone"_L1);
    r.createdAt = in.real("createdAt"_L1);
    r.updatedAt = in.real("updatedAt"_L1);
    return r;
}

Card CardRecord::toCard(const QList<Tag>& tags) const& {
    // The copy is a temporary, so this call picks the && overload below and only the copy is
    // emptied. Calling toCard() on *this directly would choose this overload again and never end.
    return CardRecord(*this).toCard(tags);
}

Card CardRecord::toCard(const QList<Tag>& tags) && {
    // The record is spent: its texts move into the card.
    Card card;
    card.id = std::move(id);
    card.columnId = std::move(columnId);
    card.title = std::move(title);
    card.description = std::move(description);
    card.context = std::move(context);
    card.contextSnippet = std::move(contextSnippet);
    card.position = position;
    // The enum texts are parsed, not moved, so these fields of the record are still intact
    // afterwards.
    card.source = enumValue<CardSource>(source);
    card.sourceId = std::move(sourceId);
    card.sourceMeetingTitle = std::move(sourceMeetingTitle);
    card.topicKey = std::move(topicKey);
    card.tags = tags;
    card.priority = enumValue<Priority>(priority);
    card.dueDate = std::move(dueDate);
    card.cardType = enumValue<CardType>(cardType);
    card.confidence = confidence;
    card.attachments = decodeAttachments(attachmentsJson);
    card.isDone = isDone;
    card.createdAt = createdAt;
    return card;
}

void CardRecord::insert(db::Connection& conn) const {
    insertRow(conn, "cards"_L1, columnValues(*this));
}

// Matches the row on id and rewrites the other columns too, not just changed ones. A record built
// from a card therefore puts "[]" into tagsJson.
void CardRecord::update(db::Connection& conn) const {
    updateRow(conn, "cards"_L1, columnValues(*this), {"id"_L1});
}

} // namespace vantle
