#include "QtPrinters.h"
#include "db/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace vantle;
using namespace vantle::db;

namespace {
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
    EXPECT_EQ(row.text("note"), "");
    EXPECT_EQ(row.optionalText("note"), std::nullopt);
    EXPECT_EQ(row.optionalInteger("position"), 7);
    EXPECT_EQ(row.optionalReal("note"), std::nullopt);
    // SQL names ignore case; an exact match wins.
    EXPECT_EQ(row.integer("POSITION"), 7);
    EXPECT_TRUE(row.has(QStringLiteral("Title")));
    EXPECT_FALSE(row.has("missing"));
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
        const Row row = selectRow(*db, QStringLiteral("SELECT %1 AS v, CAST(%1 AS TEXT) AS t, CAST(%1 AS INTEGER) AS i, "
                                                      "CAST(%1 AS REAL) AS r, CAST(%1 AS BLOB) AS b")
                                           .arg(value));
        EXPECT_EQ(row.text("v"), row.text("t"));
        EXPECT_EQ(row.integer("v"), row.integer("i"));
        EXPECT_EQ(row.real("v"), row.real("r"));
        EXPECT_EQ(row.blob("v"), row.blob("b"));
        EXPECT_EQ(row.boolean("v"), row.real("r") != 0);
    }
}
