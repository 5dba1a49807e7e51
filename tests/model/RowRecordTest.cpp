/*
 * Checks how record types carry values between database rows and the model's own types. Tests on
 * the fixture write through a record or plain SQL, read the row back, turn it into a model value
 * and compare, often by JSON text. Two rules run through them: unknown codes in optional fields
 * are read as absent, while a missing or mistyped required field raises DecodeError. Writes must
 * report a taken or missing key instead of passing quietly. One test needs no database and decodes
 * rows built by hand.
 */
#include "BoardDatabaseFixture.h"

#include "model/CardFileLinkRecord.h"
#include "model/CardRecord.h"
#include "model/ColumnRecord.h"
#include "model/DatabaseManager.h"
#include "model/DecodeError.h"
#include "model/FileEntryRecord.h"
#include "model/SyncEventRecordRow.h"
#include "model/TagRecordRow.h"

#include "db/RecordNotFound.h"
#include "db/SqlError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The members are initialised in the order they are declared, and each needs the one before:
// database refers into manager, and inbox is found by a query on database. Keep that order when
// adding fields.
class RowRecords : public ::testing::Test {
protected:
    DatabaseManager manager{true};
    db::Database& database = manager.dbQueue();
    QString inbox = queryTexts(database, "SELECT id FROM columns ORDER BY position LIMIT 1").value(0);

    // Sets only a minimum of columns and leaves the others to the table defaults, so a test can
    // spoil one column afterwards and know the rest are plain.
    void insertCardRow(const QString& id) {
        exec(database, "INSERT INTO cards (id, columnId, title, position, createdAt) VALUES (?, ?, 'T', 0, 1)",
             {id, inbox});
    }

    // Tags are not part of the card's row, so toCard takes them as an argument; the empty list
    // here means the result never carries tags.
    Card readCard(const QString& id) {
        return CardRecord::fromRow(readRow("SELECT * FROM cards WHERE id = ?", {id})).toCard({});
    }

    // Throws when nothing matches, so a wrong id ends the test with the SQL in its message instead
    // of dereferencing an empty optional.
    db::Row readRow(const QString& sql, const db::Params& params = {}) {
        return database.read([&](db::Connection& conn) {
            auto row = conn.queryOne(sql, params);
            if (!row)
                throw std::runtime_error("no row for " + sql.toStdString());
            return *row;
        });
    }
};

// Builds a row without a database. Names and values pair up by index, so both lists must have the
// same length and order.
db::Row makeRow(const QStringList& columns, std::vector<db::SqlValue> values) {
    return db::Row(std::make_shared<const QStringList>(columns), std::move(values));
}

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever the order in which
// their fields were set.
QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

// Every optional field gets a value, so one left out of the insert or the read would show up as a
// difference in the JSON.
TEST_F(RowRecords, CardSurvivesAWriteAndReadFieldForField) {
    Card card;
    card.id = "C1";
    card.columnId = inbox;
    card.title = "Write the plan";
    card.description = "desc";
    card.context = "ctx";
    card.contextSnippet = "snippet";
    card.position = 3;
    card.source = CardSource::granola;
    card.sourceId = "meeting-1";
    card.sourceMeetingTitle = "Weekly";
    card.topicKey = "topic";
    card.priority = Priority::high;
    card.dueDate = "2025-03-05";
    card.cardType = CardType::decision;
    card.confidence = 0.75;
    card.attachments = {{"a.png", 10.5}, {"b.pdf", 11}};
    card.isDone = true;
    card.createdAt = 1700000000.25;
    card.isNew = true;
    card.isNudge = true;

    CardRecord record(card);
    // A record made from a card starts with updatedAt 0 and an empty legacy tag list, as a Card
    // carries neither. The writer has to set updatedAt before storing, as done below with 42.
    EXPECT_EQ(record.updatedAt, 0);
    EXPECT_EQ(record.legacyTagsJson, "[]");
    record.updatedAt = 42;
    database.write([&](db::Connection& conn) { record.insert(conn); });

    // The tag is in no table; it reaches the card only through the argument of toCard, which is
    // why expected needs the same list set by hand.
    const QList<Tag> tags = {{"T1", "Urgent", "#ff0000", 5}};
    const Card back = database.read([&](db::Connection& conn) {
        return CardRecord::fromRow(*conn.queryOne("SELECT * FROM cards WHERE id = 'C1'")).toCard(tags);
    });
    // The coded form covers every stored field.
    Card expected = card;
    expected.tags = tags;
    EXPECT_EQ(json(back.toJson()), json(expected.toJson()));
    // Both flags were true on the card that was written, yet the JSON texts match, so they are in
    // neither the row nor the coded form and come back as false.
    EXPECT_FALSE(back.isNew);
    EXPECT_FALSE(back.isNudge);
    EXPECT_EQ(queryTexts(database, "SELECT CAST(updatedAt AS TEXT) FROM cards WHERE id = 'C1'"),
              QStringList{"42.0"});
    // SQLite would accept other storage types for a flag, so the type is checked along with the
    // value.
    EXPECT_EQ(queryTexts(database, "SELECT typeof(isDone) || ':' || isDone FROM cards WHERE id = 'C1'"),
              QStringList{"integer:1"});

    // A card without optional values stores NULLs and reads back without them.
    Card bare;
    bare.id = "C2";
    bare.columnId = inbox;
    bare.title = "Bare";
    database.write([&](db::Connection& conn) { CardRecord(bare).insert(conn); });
    // Missing texts become NULL, but an empty attachment list is written as "[]" and not as NULL.
    EXPECT_EQ(queryTexts(database, "SELECT IFNULL(description, 'NULL') || IFNULL(priority, 'NULL') || attachmentsJson "
                                   "FROM cards WHERE id = 'C2'"),
              QStringList{"NULLNULL[]"});
    const Card bareBack = readCard("C2");
    EXPECT_EQ(json(bareBack.toJson()), json(bare.toJson()));
}

// An unknown code, a code in other letter case ("High"), broken JSON, NULL, or an attachment with
// a number as filename must each leave the field empty and the card readable. Old tag names in
// tagsJson must not disturb the read either.
TEST_F(RowRecords, CardRowsReadLeniently) {
    struct Case {
        const char* column;
        db::SqlValue stored;
    };
    const std::vector<Case> cases = {
        {"priority", "urgent"},   {"source", "email"},      {"cardType", "epic"},
        {"priority", "High"},     {"attachmentsJson", "not json"}, {"attachmentsJson", db::SqlValue()},
        {"attachmentsJson", "[{\"filename\": 3}]"}, {"tagsJson", "[\"Old\"]"},
    };
    for (const Case& c : cases) {
        // Each round starts from a fresh row under the same id and deletes it at the end, so no
        // bad value carries over and the next insert finds the id free.
        insertCardRow("L");
        exec(database, QString("UPDATE cards SET %1 = ? WHERE id = 'L'").arg(c.column), {c.stored});
        const Card card = readCard("L");
        EXPECT_EQ(card.priority, std::nullopt) << c.column;
        EXPECT_EQ(card.source, std::nullopt) << c.column;
        EXPECT_EQ(card.cardType, std::nullopt) << c.column;
        EXPECT_TRUE(card.attachments.isEmpty()) << c.column;
        EXPECT_EQ(card.title, "T");
        exec(database, "DELETE FROM cards WHERE id = 'L'");
    }
    // The same texts fail the strict coded form.
    EXPECT_THROW(Card::fromJson(QJsonObject{{"id", "x"}, {"columnId", "c"}, {"title", "t"}, {"position", 0},
                                            {"tags", QJsonArray()}, {"attachments", QJsonArray()},
                                            {"isDone", false}, {"createdAt", 0}, {"priority", "urgent"}}),
                 DecodeError);

    // The counterpart to the cases above: well-formed values must not be dropped by the lenient
    // read. The list is neither sorted by name nor by time, so z.txt stays ahead of a.txt.
    insertCardRow("V");
    exec(database, "UPDATE cards SET attachmentsJson = ?, priority = 'low', source = 'claude' WHERE id = 'V'",
         {R"([{"filename":"z.txt","createdAt":2},{"filename":"a.txt","createdAt":1.5}])"});
    const Card valid = readCard("V");
    ASSERT_EQ(valid.attachments.size(), 2);
    EXPECT_EQ(valid.attachments[0], (CardAttachment{"z.txt", 2}));
    EXPECT_EQ(valid.attachments[1], (CardAttachment{"a.txt", 1.5}));
    EXPECT_EQ(valid.priority, Priority::low);
    EXPECT_EQ(valid.source, CardSource::claude);
}

// Leniency ends at the required fields: without a title, position or time there is no usable card,
// so the read fails instead of filling in a default.
TEST(RowRecordDecoding, RequiredCardFieldsFailTheRead) {
    const QStringList columns = {"id",       "columnId",       "title",      "description",
                                 "context",  "contextSnippet", "position",   "source",
                                 "sourceId", "sourceMeetingTitle", "topicKey", "tagsJson",
                                 "priority", "dueDate",        "cardType",   "confidence",
                                 "attachmentsJson", "isDone",  "createdAt",  "updatedAt"};
    const std::vector<db::SqlValue> good = {"id", "col", "title", {}, {}, {}, 2, {}, {}, {}, {}, "[]", {}, {},
                                            {}, {}, "[]", 0, 1.5, 2.5};
    // Shows that the untouched row decodes, so each failure below is due to the single value
    // replaced.
    EXPECT_EQ(CardRecord::fromRow(makeRow(columns, good)).position, 2);

    struct Case {
        const char* column;
        db::SqlValue value;
    };
    // A position of 1.5 is refused and not rounded, and text is not converted to a number. NULL
    // fails too, even for isDone, where false might seem a natural default.
    const std::vector<Case> failing = {
        {"title", db::SqlValue()}, {"position", "abc"}, {"position", 1.5}, {"createdAt", "yesterday"},
        {"isDone", db::SqlValue()}, {"updatedAt", db::SqlValue()},
    };
    for (const Case& c : failing) {
        auto values = good;
        values[columns.indexOf(c.column)] = c.value;
        EXPECT_THROW(CardRecord::fromRow(makeRow(columns, values)), DecodeError) << c.column;
    }
    // A column missing from the row fails the same way.
    QStringList fewer = columns;
    auto fewerValues = good;
    // The value goes first, because its index is looked up by a name that must still be in the
    // list; after removeAll, indexOf would return -1.
    fewerValues.erase(fewerValues.begin() + fewer.indexOf("createdAt"));
    fewer.removeAll("createdAt");
    EXPECT_THROW(CardRecord::fromRow(makeRow(fewer, fewerValues)), DecodeError);
}

// Unlike a card's optional codes, a column must have a type, so unknown text, other letter case
// and NULL all fall back to standard. The title is checked to show that the rest of the row still
// reads normally.
TEST_F(RowRecords, ColumnTypesReadLeniently) {
    const std::vector<std::pair<std::optional<QString>, ColumnType>> cases = {
        {"done", ColumnType::done},        {"identified", ColumnType::identified}, {"review", ColumnType::review},
        {"archive", ColumnType::standard}, {"Done", ColumnType::standard},         {std::nullopt, ColumnType::standard},
    };
    for (const auto& [stored, type] : cases) {
        exec(database, "UPDATE columns SET type = ? WHERE id = ?", {db::SqlValue(stored), inbox});
        const Column column = ColumnRecord::fromRow(readRow("SELECT * FROM columns WHERE id = ?", {inbox})).toColumn();
        EXPECT_EQ(column.type, type);
        EXPECT_EQ(column.title, "Inbox");
    }
}

// updatedAt is no part of Column and is passed to the record separately, so it is compared on its
// own. The update finds its row by the id K1, which stays the same while title, position and type
// change.
TEST_F(RowRecords, ColumnRecordWritesEveryField) {
    const Column column{"K1", "Review", 7, ColumnType::review, 99.5};
    database.write([&](db::Connection& conn) { ColumnRecord(column, 1234).insert(conn); });
    const ColumnRecord back = ColumnRecord::fromRow(readRow("SELECT * FROM columns WHERE id = 'K1'"));
    EXPECT_EQ(back.toColumn(), column);
    EXPECT_EQ(back.updatedAt, 1234);

    const Column renamed{"K1", "Checked", 8, ColumnType::done, 99.5};
    database.write([&](db::Connection& conn) { ColumnRecord(renamed, 2000).update(conn); });
    EXPECT_EQ(ColumnRecord::fromRow(readRow("SELECT * FROM columns WHERE id = 'K1'")).toColumn(), renamed);
}

TEST_F(RowRecords, WritesFailOnTakenOrMissingKeys) {
    Card card;
    card.id = "DUP";
    card.columnId = inbox;
    card.title = "one";
    database.write([&](db::Connection& conn) { CardRecord(card).insert(conn); });
    // Caught by hand rather than with EXPECT_THROW because the error code matters: only a
    // constraint failure proves that the id was taken. FAIL covers the case where the second
    // insert goes through.
    try {
        database.write([&](db::Connection& conn) { CardRecord(card).insert(conn); });
        FAIL() << "inserted a taken id";
    } catch (const db::SqlError& error) {
        EXPECT_EQ(error.primaryCode(), 19); // SQLITE_CONSTRAINT
    }

    Card missing = card;
    missing.id = "NOPE";
    // To SQLite an UPDATE that matches no row is a success, so the record has to notice this and
    // throw, or a change to a deleted card would be lost in silence.
    EXPECT_THROW(database.write([&](db::Connection& conn) { CardRecord(missing).update(conn); }), db::RecordNotFound);
    EXPECT_THROW(database.write([&](db::Connection& conn) { FileEntryRecord(FileEntry{"F?", "/f", "a.md", "A", {}, 1, 1})
                                                               .update(conn); }),
                 db::RecordNotFound);
}

// Saving a card rewrites tagsJson as "[]", since a record built from a Card has no legacy list.
// The tags in card_tags and the column assigneeType are outside that write and must survive it.
TEST_F(RowRecords, CardWriteClearsLegacyTagsButKeepsCardTags) {
    insertCardRow("OLD");
    exec(database, "UPDATE cards SET tagsJson = '[\"Urgent\"]', assigneeType = 'human' WHERE id = 'OLD'");
    exec(database, "INSERT INTO tags VALUES ('T', 'Urgent', '#ff0000', 1)");
    exec(database, "INSERT INTO card_tags (cardId, tagId, position) VALUES ('OLD', 'T', 0)");

    Card card = readCard("OLD");
    // The record still shows the old list when read from the row; it is the step through Card that
    // drops it.
    EXPECT_EQ(CardRecord::fromRow(readRow("SELECT * FROM cards WHERE id = 'OLD'")).legacyTagsJson, "[\"Urgent\"]");
    card.title = "Renamed";
    database.write([&](db::Connection& conn) {
        CardRecord record(card);
        record.updatedAt = 5;
        record.update(conn);
    });
    EXPECT_EQ(queryTexts(database, "SELECT tagsJson || '|' || title || '|' || assigneeType FROM cards WHERE id = 'OLD'"),
              QStringList{"[]|Renamed|human"});
    EXPECT_EQ(queryInteger(database, "SELECT COUNT(*) FROM card_tags WHERE cardId = 'OLD'"), 1);
}

// One entry has no content hash and the other has one, so both NULL and text must come back as
// they were. The card and both files are stored before the link, which refers to them by id.
TEST_F(RowRecords, FileEntriesAndLinksRoundTrip) {
    const FileEntry entry{"F1", "/home/u/notes", "sub/plan.md", "Plan", std::nullopt, 10.5, 11.5};
    const FileEntry hashed{"F2", "/home/u/notes", "b.md", "B", QString("abc123"), 12, 13};
    database.write([&](db::Connection& conn) {
        FileEntryRecord(entry).insert(conn);
        FileEntryRecord(hashed).insert(conn);
    });
    EXPECT_EQ(FileEntryRecord::fromRow(readRow("SELECT * FROM file_index WHERE id = 'F1'")).toFileEntry(), entry);
    EXPECT_EQ(FileEntryRecord::fromRow(readRow("SELECT * FROM file_index WHERE id = 'F2'")).toFileEntry(), hashed);

    insertCardRow("C");
    exec(database, "INSERT INTO card_files (cardId, fileId, linkedAt, isSource) VALUES ('C', 'F1', 77.25, 1)");
    const auto link = CardFileLinkRecord::fromRow(readRow("SELECT * FROM card_files"));
    EXPECT_EQ(link.cardId, "C");
    EXPECT_EQ(link.fileId, "F1");
    EXPECT_EQ(link.linkedAt, 77.25);
}

TEST_F(RowRecords, TagAndSyncEventRecordsMapColumnForField) {
    database.write([&](db::Connection& conn) { insertTagRecord(conn, TagRecord{"T1", "Client work", "#60a5fa", 3.5}); });
    // Tag names are unique regardless of letter case, so "client WORK" collides with "Client work"
    // even though its id is new.
    EXPECT_THROW(database.write([&](db::Connection& conn) {
                     insertTagRecord(conn, TagRecord{"T2", "client WORK", "#000000", 4});
                 }),
                 db::SqlError);
    const TagRecord tag = tagRecordFromRow(readRow("SELECT * FROM tags WHERE id = 'T1'"));
    EXPECT_EQ(json(tag.toJson()), json(TagRecord{"T1", "Client work", "#60a5fa", 3.5}.toJson()));
    // The id picks the row, so name and color can both change. The single row read back also shows
    // that T2 was never stored.
    database.write([&](db::Connection& conn) { updateTagRecord(conn, TagRecord{"T1", "Clients", "#111111", 3.5}); });
    EXPECT_EQ(queryTexts(database, "SELECT name || color FROM tags"), QStringList{"Clients#111111"});

    // The two events are opposites: one has a payload, is unsent and has no error, while the other
    // lacks a payload and has a sync time, 3 attempts and an error. Swapped columns or a lost NULL
    // would show in at least one of them.
    const SyncEventRecord waiting{"S1", "cards", "C1", "insert", QString("{\"id\":\"C1\"}"), false, 10, 11,
                                  std::nullopt, 0, std::nullopt};
    const SyncEventRecord sent{"S2", "columns", "K", "delete", std::nullopt, true, 20, 21, 22.5, 3, QString("timeout")};
    database.write([&](db::Connection& conn) {
        insertSyncEventRecord(conn, waiting);
        insertSyncEventRecord(conn, sent);
    });
    // Looks at the stored values directly, because a mistake made alike in writing and reading
    // would cancel out in the comparison by JSON below.
    EXPECT_EQ(queryTexts(database, "SELECT IFNULL(syncedAt, 'NULL') || '|' || encrypted || '|' || "
                                   "IFNULL(lastError, 'NULL') FROM sync_queue ORDER BY id"),
              (QStringList{"NULL|0|NULL", "22.5|1|timeout"}));
    for (const SyncEventRecord& record : {waiting, sent}) {
        const auto back = syncEventRecordFromRow(readRow("SELECT * FROM sync_queue WHERE id = ?", {record.id}));
        EXPECT_EQ(json(back.toJson()), json(record.toJson()));
    }
    // Follows a failed attempt: the count goes from 0 to 1 and lastError from NULL to a text,
    // while the event stays unsent because syncedAt is still empty.
    SyncEventRecord retried = waiting;
    retried.attemptCount = 1;
    retried.lastError = "offline";
    database.write([&](db::Connection& conn) { updateSyncEventRecord(conn, retried); });
    EXPECT_EQ(json(syncEventRecordFromRow(readRow("SELECT * FROM sync_queue WHERE id = 'S1'")).toJson()),
              json(retried.toJson()));
}
