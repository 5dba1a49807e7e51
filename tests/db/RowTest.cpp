/*
 * Checks how a Row exposes the result of a query: lookup by column name, conversion between
 * storage classes, and errors for unknown names. Most tests fetch a single row through selectRow()
 * and read it with several accessors after the read has ended. The expected values are either
 * written out or computed by SQLite in the same query. The round-trip test adds the way in, from
 * bound parameters through a table and back.
 */
#include "DbTestSupport.h"
#include "db/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace vantle;
using namespace vantle::db;

namespace {
// The SQL must yield at least one row, because the result of queryOne is dereferenced at once.
Row selectRow(Database& db, const QString& sql, const Params& params = {}) {
    return db.read([&](Connection& c) { return *c.queryOne(sql, params); });
}
} // namespace

TEST(Row, ReadsColumnsByNameWithTheirStorageClass) {
    auto db = Database::openInMemory();
    const Row row = selectRow(*db, "SELECT ?1 AS id, ?2 AS title, ?3 AS position, ?4 AS confidence, ?5 AS data, "
                                   "NULL AS note",
                              {"A1", QString::fromUtf8("Ship 2.0 — notes ✓"), 7, 0.25, QByteArray("\x00\xff", 2)});
    EXPECT_EQ(row.columns(), (QStringList{"id", "title", "position", "confidence", "data", "note"}));
    EXPECT_EQ(row.text("id"), "A1");
    EXPECT_EQ(row.text("title"), QString::fromUtf8("Ship 2.0 — notes ✓"));
    EXPECT_EQ(row.integer("position"), 7);
    EXPECT_EQ(row.real("confidence"), 0.25);
    EXPECT_EQ(row.blob("data"), QByteArray("\x00\xff", 2));
    EXPECT_TRUE(row.isNull("note"));
    // text() turns NULL into ordinary text, so a caller who must tell the two apart needs isNull()
    // or an optional accessor.
    EXPECT_EQ(row.text("note"), "");
    EXPECT_EQ(row.optionalText("note"), std::nullopt);
    EXPECT_EQ(row.optionalInteger("position"), 7);
    EXPECT_EQ(row.optionalReal("note"), std::nullopt);
    // SQL names ignore case; an exact match wins.
    EXPECT_EQ(row.integer("POSITION"), 7);
    EXPECT_TRUE(row.has(QStringLiteral("Title")));
    EXPECT_FALSE(row.has("missing"));
    ASSERT_NE(row.find("POSITION"), nullptr);
    EXPECT_EQ(row.find("POSITION")->storage(), row.value("position").storage());
    ASSERT_NE(row.find("note"), nullptr);
    EXPECT_TRUE(row.find("note")->isNull());
    // find() reports an unknown name with a null pointer, whereas a NULL value gives a valid
    // pointer whose isNull() is true.
    EXPECT_EQ(row.find("missing"), nullptr);
}

TEST(Row, MissingColumnThrowsInsteadOfReadingAsEmpty) {
    auto db = Database::openInMemory();
    const Row row = selectRow(*db, "SELECT 1 AS one");
    try {
        row.text("onee");
        FAIL() << "no error";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_ERROR);
        EXPECT_TRUE(error.description().contains("onee"));
    }
    // The optional accessors allow for a NULL value, not for a missing column.
    EXPECT_THROW(row.optionalInteger("two"), SqlError);
}

// Each value read through every accessor must agree with SQLite's own
// conversion of the same value.
TEST(Row, ConvertsBetweenStorageClassesAsSqliteDoes) {
    auto db = Database::openInMemory();
    const QStringList values = {
        "42",   "-7",      "1.5",     "2.0",    "0.1",     "1e20",       "-1e-7",  "123456789012345678.0",
        "'12'", "'12.7abc'", "' 3.5 '", "'abc'", "'-0x10'", "'9223372036854775808'", "'1e3'", "x'3432'",
        "0",    "'0.0'",   "NULL",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // Each literal is pasted in five times: `v` keeps its own storage class and the casts give
        // SQLite's answers. For '12.7abc' the integer is 12 and the real 12.7; '1e3' gives 1 as
        // integer but 1000 as real; '9223372036854775808' is clamped to the largest 64-bit
        // integer.
        const Row row = selectRow(*db, QStringLiteral("SELECT %1 AS v, CAST(%1 AS TEXT) AS t, CAST(%1 AS INTEGER) AS i, "
                                                      "CAST(%1 AS REAL) AS r, CAST(%1 AS BLOB) AS b")
                                           .arg(value));
        EXPECT_EQ(row.text("v"), row.text("t"));
        EXPECT_EQ(row.integer("v"), row.integer("i"));
        EXPECT_EQ(row.real("v"), row.real("r"));
        EXPECT_EQ(row.blob("v"), row.blob("b"));
        // Truth follows the real value, not the integer: 0.1 is true although its integer reading
        // is 0, and '0.0' is false.
        EXPECT_EQ(row.boolean("v"), row.real("r") != 0);
    }
}

// Values go in as parameters and come back unchanged, through one cached
// statement whose buffers are reused for values of every size.
TEST(Row, ParametersRoundTripThroughTheStatementCache) {
    auto db = Database::openInMemory();
    // `value` has no declared type, so SQLite stores what was bound as it is; a typed column could
    // convert it and hide a binding error.
    db->write([](Connection& c) { c.createTable("items", {"id INTEGER PRIMARY KEY", "value"}); });
    // Long and short values alternate so that leftovers of a longer one would show in the next, as
    // with 40000 characters followed by three bytes.
    const std::vector<SqlValue> values = {
        SqlValue("a longer ASCII text than the next one"),
        SqlValue("short"),
        SqlValue(QString::fromUtf8("Grüße, 東京 🚀")),
        SqlValue(QString()),
        SqlValue(QString(40000, QChar(u'é'))),
        SqlValue(QByteArray("\x00\x01\x02", 3)),
        SqlValue(QByteArray()),
        SqlValue(QByteArray(50000, '\x7f')),
        SqlValue(qint64(1) << 62),
        SqlValue(-0.5),
        SqlValue(),
    };
    for (size_t i = 0; i < values.size(); ++i) {
        // The SQL text stays the same in each round, which is what lets the cached statement be
        // reused; the index serves as the key.
        db->write([&](Connection& c) { c.execute("INSERT INTO items (id, value) VALUES (?, ?)", {int(i), values[i]}); });
    }
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const Row row = selectRow(*db, "SELECT value FROM items WHERE id = ?", {int(i)});
        // Comparing storage() checks the type as well as the content, so an integer that came back
        // as text would fail.
        EXPECT_EQ(row.value("value").storage(), values[i].storage());
    }
}

TEST(Row, NonAsciiColumnNames) {
    auto db = Database::openInMemory();
    const Row row = selectRow(*db, QString::fromUtf8("SELECT 1 AS \"größe\", 2 AS \"Straße\""));
    EXPECT_EQ(row.integer("größe"), 1);
    EXPECT_EQ(row.integer(QString::fromUtf8("größe")), 1);
    EXPECT_EQ(row.integer(u"Straße"), 2);
    // Only the ASCII letters differ in case here; the ß is the same character in both spellings.
    EXPECT_EQ(row.integer("STRAßE"), 2);
    // Matching does not treat ß and ss as equal.
    EXPECT_FALSE(row.has("grösse"));
}

// Names are looked up in any order, and rows handed out one after another
// by forEach each read as their own; a repeated name reads as its first
// column wherever the last lookup ended.
TEST(Row, LookupsInAnyOrderAndRepeatedNames) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        c.execute("CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
        c.execute("INSERT INTO t VALUES (1, 'one', 1.5), (2, 'two', 2.5)");
    });
    QStringList seen;
    db->read([&](Connection& c) {
        c.forEach("SELECT a, b, c FROM t ORDER BY a", {}, [&](const Row& row) {
            // The columns are read as c, a, b and then a again, so lookups jump backwards as well
            // as forwards. The first row gives "1.5 1 one 1".
            seen << QStringLiteral("%1 %2 %3 %4").arg(row.real("c")).arg(row.integer("a")).arg(row.text("b")).arg(
                        row.integer("A"));
        });
    });
    EXPECT_EQ(seen, (QStringList{"1.5 1 one 1", "2.5 2 two 2"}));

    const Row repeated = selectRow(*db, "SELECT 1 AS a, 2 AS b, 3 AS a");
    EXPECT_EQ(repeated.integer("b"), 2);
    // The previous lookup ended at `b`, the second column. A search that simply carried on from
    // there would meet the third column and return 3.
    EXPECT_EQ(repeated.integer("a"), 1);
    EXPECT_EQ(repeated.integer("b"), 2);
    EXPECT_EQ(repeated.integer("a"), 1);
}
