/*
 * Checks how cards, columns, events, file entries, sync events and tags are read from JSON and
 * written back. Two sample objects, one with all card keys and one with just the required ones,
 * are the starting points; the card tests copy them and change single values. Decoding is all or
 * nothing: a missing required key, a wrong type or an unknown enumeration text throws DecodeError,
 * while an absent or null optional gives an empty one. Encoding is compared as whole objects or
 * key lists, so extra keys are noticed too.
 */
#include "model/Card.h"
#include "model/CardEvent.h"
#include "model/Column.h"
#include "model/FileEntry.h"
#include "model/SyncEventRecord.h"
#include "model/TagRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>

using namespace vantle;

namespace {

// A coded card holding every key, optional ones included.
QJsonObject fullCardJson() {
    // Fractions such as 0.75, 10.5 and 1700000000.25 have exact binary forms, so decoding and
    // encoding this object can be compared for exact equality. A new coding key needs an entry
    // here, or the key list test below no longer matches.
    return QJsonObject{
        {"id", "C1"},
        {"columnId", "COL"},
        {"title", "Write plan"},
        {"description", "details"},
        {"context", "background"},
        {"contextSnippet", "snippet"},
        {"position", 3},
        {"source", "granola"},
        {"sourceId", "M1"},
        {"sourceMeetingTitle", "Weekly"},
        {"topicKey", "plan"},
        {"tags", QJsonArray{QJsonObject{{"id", "T1"}, {"name", "Q3"}, {"color", "#60a5fa"}, {"createdAt", 10.5}}}},
        {"priority", "high"},
        {"dueDate", "2025-03-14"},
        {"cardType", "decision"},
        {"confidence", 0.75},
        {"attachments", QJsonArray{QJsonObject{{"filename", "a.png"}, {"createdAt", 11}}}},
        {"isDone", true},
        {"createdAt", 1700000000.25},
    };
}

// Holds just the eight required keys. The two lists must be present even when empty, since a
// missing "tags" or "attachments" is an error rather than an empty list.
QJsonObject minimalCardJson() {
    return QJsonObject{{"id", "C1"},     {"columnId", "COL"}, {"title", "t"},   {"position", 0},
                       {"tags", QJsonArray{}}, {"attachments", QJsonArray{}}, {"isDone", false}, {"createdAt", 1.0}};
}

QString show(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

} // namespace

TEST(CardCoding, FullCardDecodesEveryField) {
    const Card card = Card::fromJson(fullCardJson());
    EXPECT_EQ(card.id, "C1");
    EXPECT_EQ(card.columnId, "COL");
    EXPECT_EQ(card.description, "details");
    EXPECT_EQ(card.contextSnippet, "snippet");
    EXPECT_EQ(card.position, 3);
    EXPECT_EQ(card.source, CardSource::granola);
    EXPECT_EQ(card.sourceMeetingTitle, "Weekly");
    // The fatal form of the check ends the test here when the count is wrong, so the index on the
    // next line never reads outside the list.
    ASSERT_EQ(card.tags.size(), 1);
    EXPECT_EQ(card.tags[0], (Tag{"T1", "Q3", "#60a5fa", 10.5}));
    EXPECT_EQ(card.priority, Priority::high);
    EXPECT_EQ(card.dueDate, "2025-03-14");
    EXPECT_EQ(card.cardType, CardType::decision);
    EXPECT_EQ(card.confidence, 0.75);
    ASSERT_EQ(card.attachments.size(), 1);
    EXPECT_EQ(card.attachments[0], (CardAttachment{"a.png", 11}));
    EXPECT_TRUE(card.isDone);
    EXPECT_DOUBLE_EQ(card.createdAt, 1700000000.25);

    // Encoding writes back exactly what was read.
    EXPECT_EQ(card.toJson(), fullCardJson());
}

// Every case starts from a card that decodes, so its one change is the sole reason for the
// DecodeError. Optional keys may be absent or null, yet a value of the wrong type in them, such as
// a number as description, still fails the card.
TEST(CardCoding, MissingOrMistypedRequiredValuesFailTheWholeDecode) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    // The position must be a whole number in range: 1.5 has a fraction, and 1e300 has none but
    // does not fit in 64 bits. Numbers do not stand in for booleans, nor numeric texts for
    // numbers. The nested cases show that one bad tag or attachment fails the card that holds it.
    const Case cases[] = {
        {"no tags", [](QJsonObject& o) { o.remove("tags"); }},
        {"no attachments", [](QJsonObject& o) { o.remove("attachments"); }},
        {"no id", [](QJsonObject& o) { o.remove("id"); }},
        {"no columnId", [](QJsonObject& o) { o.remove("columnId"); }},
        {"no title", [](QJsonObject& o) { o.remove("title"); }},
        {"no position", [](QJsonObject& o) { o.remove("position"); }},
        {"no isDone", [](QJsonObject& o) { o.remove("isDone"); }},
        {"no createdAt", [](QJsonObject& o) { o.remove("createdAt"); }},
        {"null title", [](QJsonObject& o) { o["title"] = QJsonValue::Null; }},
        {"null tags", [](QJsonObject& o) { o["tags"] = QJsonValue::Null; }},
        {"number title", [](QJsonObject& o) { o["title"] = 5; }},
        {"string position", [](QJsonObject& o) { o["position"] = "3"; }},
        {"fractional position", [](QJsonObject& o) { o["position"] = 1.5; }},
        {"huge position", [](QJsonObject& o) { o["position"] = 1e300; }},
        {"integer isDone", [](QJsonObject& o) { o["isDone"] = 1; }},
        {"string createdAt", [](QJsonObject& o) { o["createdAt"] = "yesterday"; }},
        {"number description", [](QJsonObject& o) { o["description"] = 5; }},
        {"string confidence", [](QJsonObject& o) { o["confidence"] = "0.5"; }},
        {"tags as object", [](QJsonObject& o) { o["tags"] = QJsonObject{}; }},
        {"tags of strings", [](QJsonObject& o) { o["tags"] = QJsonArray{"Q3"}; }},
        {"tag without color",
         [](QJsonObject& o) { o["tags"] = QJsonArray{QJsonObject{{"id", "T"}, {"name", "n"}, {"createdAt", 1}}}; }},
        {"attachment without createdAt",
         [](QJsonObject& o) { o["attachments"] = QJsonArray{QJsonObject{{"filename", "a"}}}; }},
        {"unknown priority", [](QJsonObject& o) { o["priority"] = "urgent"; }},
        {"priority in capitals", [](QJsonObject& o) { o["priority"] = "High"; }},
        {"unknown source", [](QJsonObject& o) { o["source"] = "email"; }},
        {"unknown card type", [](QJsonObject& o) { o["cardType"] = "note"; }},
        {"priority as number", [](QJsonObject& o) { o["priority"] = 1; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the changes from piling up.
        QJsonObject object = fullCardJson();
        c.change(object);
        EXPECT_THROW(Card::fromJson(object), DecodeError) << c.name << ": " << show(object).toStdString();
    }
}

TEST(CardCoding, EmptyListsDecodeAndAbsentOrNullOptionalsGiveNothing) {
    const Card minimal = Card::fromJson(minimalCardJson());
    EXPECT_TRUE(minimal.tags.isEmpty());
    EXPECT_TRUE(minimal.attachments.isEmpty());
    EXPECT_FALSE(minimal.priority);
    EXPECT_FALSE(minimal.description);

    // Sets all eleven optional keys to null at once; each must read as if it were absent,
    // including the enumerations, where null is not treated as an unknown text.
    QJsonObject withNulls = fullCardJson();
    for (const char* key : {"description", "context", "contextSnippet", "source", "sourceId", "sourceMeetingTitle",
                            "topicKey", "priority", "dueDate", "cardType", "confidence"})
        withNulls[key] = QJsonValue::Null;
    const Card card = Card::fromJson(withNulls);
    EXPECT_FALSE(card.description);
    EXPECT_FALSE(card.context);
    EXPECT_FALSE(card.contextSnippet);
    EXPECT_FALSE(card.source);
    EXPECT_FALSE(card.sourceId);
    EXPECT_FALSE(card.sourceMeetingTitle);
    EXPECT_FALSE(card.topicKey);
    EXPECT_FALSE(card.priority);
    EXPECT_FALSE(card.dueDate);
    EXPECT_FALSE(card.cardType);
    EXPECT_FALSE(card.confidence);
}

// The three view flags are present as true in the JSON and must still come out false, and a key
// the card does not know may not cause an error.
TEST(CardCoding, UnknownKeysAndViewStateAreIgnored) {
    QJsonObject object = minimalCardJson();
    object["isNew"] = true;
    object["isNudge"] = true;
    object["isDismissing"] = true;
    object["assigneeType"] = "agent";
    const Card card = Card::fromJson(object);
    EXPECT_FALSE(card.isNew);
    EXPECT_FALSE(card.isNudge);
    EXPECT_FALSE(card.isDismissing);
}

TEST(CardCoding, EncodingLeavesOutEmptyOptionalsAndViewState) {
    Card card = Card::fromJson(minimalCardJson());
    // The flags are set to true so that a leak into the JSON would show up as extra keys in the
    // list below.
    card.isNew = card.isNudge = card.isDismissing = true;
    const QJsonObject object = card.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in
    // declaration order.
    EXPECT_EQ(object.keys(),
              (QStringList{"attachments", "columnId", "createdAt", "id", "isDone", "position", "tags", "title"}));
    for (const QJsonValue& value : object)
        EXPECT_FALSE(value.isNull());

    // A card with every field writes exactly the 19 coding keys.
    QStringList codingKeys;
    for (Card::CodingKeys key : allCases<Card::CodingKeys>())
        codingKeys << toString(key);
    // The enumeration lists its keys in declaration order; sorting brings them into the order that
    // QJsonObject::keys() gives.
    codingKeys.sort();
    // Eight required keys and eleven optional ones make 19. The view flags are not among them.
    EXPECT_EQ(codingKeys.size(), 19);
    EXPECT_EQ(Card::fromJson(fullCardJson()).toJson().keys(), codingKeys);
    EXPECT_EQ(fromString<Card::CodingKeys>(u"sourceMeetingTitle"), Card::CodingKeys::sourceMeetingTitle);
    EXPECT_FALSE(fromString<Card::CodingKeys>(u"isNew"));
    EXPECT_FALSE(fromString<Card::CodingKeys>(u"DueDate"));
}

TEST(RecordCoding, ColumnEventAndFileEntryAreStrictAboutTheirEnumerations) {
    const QJsonObject column{{"id", "A"}, {"title", "Done"}, {"position", 2}, {"type", "done"}, {"createdAt", 4}};
    EXPECT_EQ(Column::fromJson(column), (Column{"A", "Done", 2, ColumnType::done, 4}));
    EXPECT_EQ(Column::fromJson(column).toJson(), column);
    // The type is required, so null fails just like a wrong capital or an unknown word; no default
    // column type is put in its place.
    for (const QJsonValue& badType : {QJsonValue("Done"), QJsonValue("archive"), QJsonValue(QJsonValue::Null)}) {
        QJsonObject changed = column;
        changed["type"] = badType;
        EXPECT_THROW(Column::fromJson(changed), DecodeError) << show(changed).toStdString();
    }

    const QJsonObject event{{"id", "E"}, {"cardId", "C"}, {"kind", "claude_session"}, {"actor", "granola"},
                            {"createdAt", 9}};
    const CardEvent decoded = CardEvent::fromJson(event);
    EXPECT_EQ(decoded.kind, CardEvent::Kind::claudeSession);
    EXPECT_EQ(decoded.actor, CardEvent::Actor::granola);
    EXPECT_FALSE(decoded.detail);
    // The event had no "detail" key, and encoding must not add one, not even as null.
    EXPECT_EQ(decoded.toJson(), event);
    // An explicit null is read the same way as the missing key above.
    QJsonObject withNullDetail = event;
    withNullDetail["detail"] = QJsonValue::Null;
    EXPECT_FALSE(CardEvent::fromJson(withNullDetail).detail);
    for (const auto& [key, value] : {std::pair{"kind", "claudeSession"}, std::pair{"actor", "User"}}) {
        QJsonObject changed = event;
        changed[key] = value;
        EXPECT_THROW(CardEvent::fromJson(changed), DecodeError) << key;
    }

    // With no content hash the key is left out of the JSON, and decoding that JSON must give back
    // an entry equal in all fields, the empty hash included.
    const FileEntry entry{"F", "/notes", "a/b.md", "b", std::nullopt, 5, 6};
    const QJsonObject entryJson = entry.toJson();
    EXPECT_FALSE(entryJson.contains("contentHash"));
    EXPECT_EQ(FileEntry::fromJson(entryJson), entry);
    QJsonObject withoutFolder = entryJson;
    withoutFolder.remove("folderPath");
    EXPECT_THROW(FileEntry::fromJson(withoutFolder), DecodeError);
}

TEST(RecordCoding, SyncEventAndTagRecordsRoundTrip) {
    SyncEventRecord waiting{"S", "cards", "C1", "insert", std::nullopt, false, 5, 6, std::nullopt, 0, std::nullopt};
    const QJsonObject waitingJson = waiting.toJson();
    // Of the eleven fields set above, payload, syncedAt and lastError are empty, which leaves
    // these eight keys. Zero and false are values and are written.
    EXPECT_EQ(waitingJson.keys(), (QStringList{"attemptCount", "createdAt", "encrypted", "id", "operation", "rowId",
                                               "tableName", "timestamp"}));
    EXPECT_EQ(SyncEventRecord::fromJson(waitingJson).toJson(), waitingJson);

    // The payload is text that happens to contain JSON. It must come back as the same string, not
    // as a nested object.
    SyncEventRecord sent{"S", "columns", "K", "update", "{\"a\":1}", true, 5, 6, 7.5, 2, "timeout"};
    const SyncEventRecord back = SyncEventRecord::fromJson(sent.toJson());
    EXPECT_EQ(back.payload, sent.payload);
    EXPECT_EQ(back.syncedAt, 7.5);
    EXPECT_EQ(back.attemptCount, 2);
    EXPECT_EQ(back.lastError, "timeout");
    EXPECT_TRUE(back.encrypted);

    // Zero is not accepted as false, so the flag has to be a JSON boolean.
    QJsonObject encryptedAsNumber = waitingJson;
    encryptedAsNumber["encrypted"] = 0;
    EXPECT_THROW(SyncEventRecord::fromJson(encryptedAsNumber), DecodeError);

    const TagRecord tag{"T", "Road map", "#60a5fa", 3};
    const QJsonObject tagJson = tag.toJson();
    EXPECT_EQ(tagJson, (QJsonObject{{"id", "T"}, {"name", "Road map"}, {"color", "#60a5fa"}, {"createdAt", 3}}));
    EXPECT_EQ(TagRecord::fromJson(tagJson).name, "Road map");
}

TEST(RecordCoding, ArrayHelpersDecodeInOrderAndFailOnAnyBadElement) {
    // The first element has the later time and the later name, so a helper that sorted by either
    // would fail the comparison below.
    const QJsonArray two{QJsonObject{{"filename", "b.pdf"}, {"createdAt", 2}},
                         QJsonObject{{"filename", "a.png"}, {"createdAt", 1}}};
    const QList<CardAttachment> decoded = fromJsonArray<CardAttachment>(two);
    EXPECT_EQ(decoded, (QList<CardAttachment>{{"b.pdf", 2}, {"a.png", 1}}));
    EXPECT_EQ(toJsonArray(decoded), two);

    // Two good elements come before the bad one; the call must still throw instead of returning
    // the two it could read.
    QJsonArray oneBad = two;
    oneBad.append(QJsonObject{{"filename", 3}, {"createdAt", 1}});
    EXPECT_THROW(fromJsonArray<CardAttachment>(oneBad), DecodeError);
    // An element that is not an object at all is an error as well and is not skipped.
    EXPECT_THROW(fromJsonArray<CardAttachment>(QJsonArray{"a.png"}), DecodeError);
}
