/*
 * Pins down the JSON that cards and columns are turned into for sync, and what is accepted when
 * such JSON is read back. Golden tests compare whole payload texts from SyncPayloadCoder, and
 * others look at confidence, timestamps and escapes on their own. The reading tests send the
 * output of CardWire and ColumnWire back through fromJson, then alter single keys to see which
 * changes are refused. Times are passed in explicitly, except in the one test that replaces the
 * Clock source.
 */
#include "account/CardWire.h"
#include "account/ColumnWire.h"
#include "account/SyncPayloadCoder.h"
#include "account/WireJsonWriter.h"
#include "model/DecodeError.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantle;

namespace {
// The texts hold a slash, quotes, a line break, a tab, a backslash and a non-ASCII letter so that
// escaping is exercised. The attachment and isDismissing are set although the expected payload has
// no key for them, which shows that they stay out of it.
Card fullCard() {
    Card card;
    card.id = "C1";
    card.columnId = "COL";
    card.title = "Ship v2/launch";
    card.description = "Line1\nLine \"2\"\t\\end";
    card.context = "ctx";
    card.contextSnippet = "snip";
    card.position = 3;
    card.source = CardSource::granola;
    card.sourceId = "m-1";
    card.sourceMeetingTitle = "Weekly é";
    card.topicKey = "topic";
    card.tags = {Tag{"T1", "one", "#ff0000", 1}, Tag{"T/2", "two", "#00ff00", 2}};
    card.priority = Priority::high;
    card.dueDate = "2026-03-01";
    card.cardType = CardType::decision;
    card.confidence = 0.85;
    card.attachments = {CardAttachment{"a.png", 5}};
    card.isDone = true;
    card.createdAt = 1700000000;
    card.isNew = true;
    card.isNudge = true;
    card.isDismissing = true;
    return card;
}

// Sets just the two ids. Absent optional values then show up as missing keys, while plain fields
// are written with their defaults, such as position 0.
Card emptyCard() {
    Card card;
    card.id = "C2";
    card.columnId = "COL";
    return card;
}

// Text that isn't valid JSON gives an empty object here, so a broken payload shows up as missing
// keys. Key order is lost too, which is why the golden tests compare text instead.
QJsonObject parsed(const QString& payload) { return QJsonDocument::fromJson(payload.toUtf8()).object(); }
} // namespace

TEST(SyncWireGolden, FullCard) {
    // Comparing the text also fixes key order and escaping. The tag list is JSON inside a string,
    // so it is escaped twice: the id T/2 becomes T\/2 in the inner array, and its backslash and
    // slash are escaped again to give T\\\/2. The confidence of 0.85 is written as 0.
    EXPECT_EQ(SyncPayloadCoder::encodeCardPayload(fullCard(), 1700000123.5),
              QString::fromUtf8(
                  R"json({"id":"C1","column_id":"COL","title":"Ship v2\/launch","description":"Line1\nLine \"2\"\t\\end","context":"ctx","due_date":"2026-03-01","card_type":"decision","source":"granola","check_in_mode":"autonomous","confidence":0,"position":3,"tags_json":"[\"T1\",\"T\\\/2\"]","activity_json":"[]","is_new":true,"is_nudge":true,"is_complete":true,"created_at":1700000000,"updated_at":1700000123.5,"slack_unread_count":0,"priority":"high","topic_key":"topic","context_snippet":"snip","source_id":"m-1","source_meeting_title":"Weekly é"})json"));
}

TEST(SyncWireGolden, EmptyCard) {
    EXPECT_EQ(
        SyncPayloadCoder::encodeCardPayload(emptyCard(), 5),
        R"json({"id":"C2","column_id":"COL","title":"","description":"","card_type":"task","source":"manual","check_in_mode":"autonomous","position":0,"tags_json":"[]","activity_json":"[]","is_new":false,"is_nudge":false,"is_complete":false,"created_at":0,"updated_at":5,"slack_unread_count":0})json");
}

TEST(SyncWireGolden, Columns) {
    // The last value, 1600000000, appears nowhere in the payload; updated_at comes from the
    // argument alone.
    const Column review{"K1", "Review/QA", 2, ColumnType::review, 1600000000};
    EXPECT_EQ(SyncPayloadCoder::encodeColumnPayload(review, 1700000000.25),
              R"json({"id":"K1","title":"Review\/QA","type":"review","position":2,"updated_at":1700000000.25})json");
    const Column inbox{"K0", "", 0, ColumnType::identified, 0};
    EXPECT_EQ(SyncPayloadCoder::encodeColumnPayload(inbox, 0),
              R"json({"id":"K0","title":"","type":"identified","position":0,"updated_at":0})json");
    const Column done{"K9", "Done", 4, ColumnType::done, 1};
    EXPECT_EQ(parsed(SyncPayloadCoder::encodeColumnPayload(done, 1)).value("type"), "done");
}

TEST(SyncWireCard, ConfidenceIsTruncatedTowardZero) {
    struct Case {
        std::optional<double> confidence;
        std::optional<qint64> written; // nothing: no key
    };
    // The negative rows tell truncation from rounding down: -1.5 gives -1, where a floor would
    // give -2. The value 1e300 is finite but far outside the range of a 64-bit integer, so it is
    // left out like NaN and infinity.
    const Case cases[] = {
        {0.85, 0},
        {2.9, 2},
        {-1.5, -1},
        {-0.2, 0},
        {std::nullopt, std::nullopt},
        // No whole-number form: left out rather than failing the payload.
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const Case& c : cases) {
        // The -999 is just a label for the row without a value.
        SCOPED_TRACE(c.confidence ? *c.confidence : -999.0);
        Card card = emptyCard();
        card.confidence = c.confidence;
        const QJsonObject object = parsed(SyncPayloadCoder::encodeCardPayload(card, 1));
        // Presence is checked separately because toInteger returns 0 for a missing key as well,
        // which would hide the difference between a written 0 and no key.
        EXPECT_EQ(object.contains("confidence"), c.written.has_value());
        if (c.written) {
            EXPECT_EQ(object.value("confidence").toInteger(), *c.written);
        }
    }
}

TEST(SyncWireCard, WithoutUpdateTimeTheClockIsRead) {
    double now = 1700000000;
    // The source captures now by reference, so adding 1 below moves the clock on by one second.
    Clock::setSourceForTesting([&] { return now; });
    const QString first = SyncPayloadCoder::encodeCardPayload(fullCard());
    now += 1;
    const QString second = SyncPayloadCoder::encodeCardPayload(fullCard());
    // The source outlives this test while now does not, so it has to be reset before the function
    // returns.
    Clock::setSourceForTesting({});

    QJsonObject a = parsed(first);
    QJsonObject b = parsed(second);
    EXPECT_EQ(a.value("updated_at").toDouble(), 1700000000);
    EXPECT_EQ(b.value("updated_at").toDouble(), 1700000001);
    // With the time removed the two payloads must be equal, which shows that nothing else in them
    // depends on the clock.
    a.remove("updated_at");
    b.remove("updated_at");
    EXPECT_EQ(a, b);
}

TEST(SyncWireCard, TimeThatIsNotFiniteFailsTheEncoding) {
    Card card = emptyCard();
    // A time is treated more strictly than confidence: a value that isn't finite throws instead of
    // dropping its key. The card brings it in through a field, the column through the update time
    // argument.
    card.createdAt = std::numeric_limits<double>::infinity();
    EXPECT_THROW(SyncPayloadCoder::encodeCardPayload(card, 1), WireJsonWriter::InvalidValue);
    EXPECT_THROW(SyncPayloadCoder::encodeColumnPayload(Column{"K", "t", 0, ColumnType::standard, 0},
                                                       std::numeric_limits<double>::quiet_NaN()),
                 WireJsonWriter::InvalidValue);
}

TEST(SyncWireWriter, NumbersAndEscapes) {
    struct Case {
        double seconds;
        const char* written;
    };
    // Whole values are written without a fraction. The value 9007199254740992, two to the 53rd,
    // still gets all its digits, while 1e20 switches to exponent form.
    const Case numbers[] = {
        {0, "0"},
        {-3, "-3"},
        {1700000000.123, "1700000000.123"},
        {0.1, "0.1"},
        {9007199254740992.0, "9007199254740992"},
        {1e20, "1e+20"},
    };
    for (const Case& c : numbers) {
        WireJsonWriter writer;
        writer.addTimestamp(QLatin1StringView("t"), WireTimestamp{c.seconds});
        EXPECT_EQ(writer.toJson(), QByteArray(R"({"t":)") + c.written + "}");
    }
    WireJsonWriter writer;
    // An empty timestamp keeps its key and is written as null, unlike an absent optional value of
    // a card, whose key is left out.
    writer.addTimestamp(QLatin1StringView("none"), WireTimestamp{});
    writer.addString(QLatin1StringView("s"), QString::fromUtf8("\x01 \x1f </script> ü"));
    EXPECT_EQ(writer.toJson(), R"({"none":null,"s":"\u0001 \u001f <\/script> ü"})");
}

TEST(SyncWireRead, EncoderOutputReadsBack) {
    Card card = fullCard();
    // fromCard already cuts 2.9 down to 2, so the wire object holds the whole number and compares
    // equal after the round trip.
    card.confidence = 2.9;
    const CardWire wire = CardWire::fromCard(card, 1700000123.5);
    EXPECT_EQ(CardWire::fromJson(parsed(QString::fromUtf8(wire.toJson()))), wire);
    EXPECT_EQ(wire.confidence, 2);
    // This is the inner text before it is placed in a JSON string, so the slash has been escaped
    // only once.
    EXPECT_EQ(wire.tagsJson, R"(["T1","T\/2"])");

    const CardWire empty = CardWire::fromCard(emptyCard(), 9);
    EXPECT_EQ(CardWire::fromJson(parsed(QString::fromUtf8(empty.toJson()))), empty);

    const ColumnWire column = ColumnWire::fromColumn(Column{"K", "To do", 1, ColumnType::standard, 3}, 9.5);
    EXPECT_EQ(ColumnWire::fromJson(parsed(QString::fromUtf8(column.toJson()))), column);
}

TEST(SyncWireRead, RequiredKeysAndKinds) {
    // Each row changes a single key in a copy of this payload, so acceptance or refusal hangs on
    // that key alone.
    const QJsonObject good = parsed(QString::fromUtf8(CardWire::fromCard(emptyCard(), 1).toJson()));
    struct Case {
        const char* key;
        QJsonValue value; // undefined: the key is removed
        bool accepted;
    };
    // A required key is refused when missing, null or of the wrong kind, and a whole number field
    // refuses 1.5. Optional fields accept null, but confidence still has to be whole: 3 passes and
    // 2.5 does not. A time that can't be read is let through, as are unknown keys.
    const Case cases[] = {
        {"title", QJsonValue::Undefined, false},
        {"title", QJsonValue::Null, false},
        {"position", 1.5, false},
        {"is_new", "true", false},
        {"slack_unread_count", QJsonValue::Undefined, false},
        {"context", QJsonValue::Null, true},
        {"confidence", 3, true},
        {"confidence", 2.5, false},
        {"user_id", "u-1", true},
        {"updated_at", QJsonValue::Null, true},
        {"updated_at", "not a date", true},
        {"something_else", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject object = good;
        if (c.value.isUndefined())
            object.remove(QLatin1StringView(c.key));
        else
            object.insert(QLatin1StringView(c.key), c.value);
        if (c.accepted)
            EXPECT_NO_THROW(CardWire::fromJson(object));
        else
            EXPECT_THROW(CardWire::fromJson(object), DecodeError);
    }
    QJsonObject column = parsed(QString::fromUtf8(ColumnWire::fromColumn(Column{}, 1).toJson()));
    column.remove("type");
    EXPECT_THROW(ColumnWire::fromJson(column), DecodeError);
}

TEST(SyncWireTimestamp, ReaderTable) {
    // Offsets are subtracted to reach UTC: 04:04:05 at +01:00 is 03:04:05Z, and 23:34:05 on 1
    // January at -03:30 is 03:04:05Z on the 2nd. Fractions are kept to the millisecond, so
    // .123456789 reads as .123. Anything that isn't a number or a complete date-time with a zone
    // gives an empty timestamp rather than an error.
    struct Case {
        const char* name;
        QJsonValue value;
        std::optional<double> seconds;
    };
    // 2024-01-02T03:04:05Z is 1704164645.
    const Case cases[] = {
        {"nine fraction digits, +01:00", "2024-01-02T04:04:05.123456789+01:00", 1704164645.123},
        {"no fraction, Z", "2024-01-02T03:04:05Z", 1704164645},
        {"three fraction digits, Z", "2024-01-02T03:04:05.250Z", 1704164645.25},
        {"one fraction digit", "2024-01-02T03:04:05.5Z", 1704164645.5},
        {"negative offset", "2024-01-01T23:34:05-03:30", 1704164645},
        {"number", 1704164645.75, 1704164645.75},
        {"null", QJsonValue::Null, std::nullopt},
        {"no date-time", "yesterday", std::nullopt},
        {"date only", "2024-01-02", std::nullopt},
        {"no zone", "2024-01-02T03:04:05", std::nullopt},
        {"no such day", "2024-02-30T03:04:05Z", std::nullopt},
        {"hour 24", "2024-01-02T24:00:00Z", std::nullopt},
        {"other digits", QString::fromUtf8("٢٠٢٤-01-02T03:04:05Z"), std::nullopt},
        {"boolean", true, std::nullopt},
        {"object", QJsonObject{{"s", 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WireTimestamp read = WireTimestamp::fromJson(c.value);
        // A mismatch has to stop the test here, because the check below dereferences the value
        // that was read.
        ASSERT_EQ(read.seconds.has_value(), c.seconds.has_value());
        if (c.seconds) {
            // Doubles of this size are about 2.4e-7 apart, so the tolerance absorbs their rounding
            // and would still notice digits kept beyond the millisecond.
            EXPECT_NEAR(*read.seconds, *c.seconds, 1e-6);
        }
    }
}
