/*
 * Checks how Database::migrate applies a list of named migrations: what runs, in which order, what
 * gets recorded and what survives a failure. The tests pass createColumns() as the first
 * migration, add their own behind it, then compare appliedMigrations() and the table contents with
 * what should have been committed. Tests that close and reopen a database use a file, the others
 * stay in memory. foreignKeysEnforced() probes the database after migrating, because enforcement
 * must be back on by then.
 */
#include "DbTestSupport.h"
#include "db/Database.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace vantle;
using namespace vantle::db;
using vantle::dbtest::extendedCodeOf;

namespace {

// One file per test, so that running several tests in one process keeps them apart.
QString databasePath() {
    // Calls within one test give the same path, which lets a test close its database and open it
    // again. current_test_info() is null outside a running test, so call this from a test body
    // only.
    return test::sandboxRoot() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
}

Migration createColumns() {
    // The row C1 gives later migrations existing data to alter, and the cascade on cards makes a
    // lost parent row visible as a lost card.
    return {"v1_columns", [](Connection& c) {
                c.createTable("columns", {"id TEXT PRIMARY KEY", "title TEXT NOT NULL"});
                c.createTable("cards", {"id TEXT PRIMARY KEY",
                                        "columnId TEXT NOT NULL REFERENCES columns(id) ON DELETE CASCADE"});
                c.execute("INSERT INTO columns (id, title) VALUES (?, ?)", {"C1", "Inbox"});
            }};
}

// Tries to insert a card whose column does not exist. With enforcement on, the insert fails and
// leaves no row; with it off, nothing is thrown and extendedCodeOf gives SQLITE_OK, so the result
// is false. The cards table must already exist.
bool foreignKeysEnforced(Database& db) {
    return extendedCodeOf([&] {
               db.write([](Connection& c) { c.execute("INSERT INTO cards (id, columnId) VALUES ('orphan', 'none')"); });
           }) == SQLITE_CONSTRAINT_FOREIGNKEY;
}

} // namespace

TEST(Migration, RunsEachMissingMigrationOnceInOrder) {
    std::vector<QString> ran;
    auto tracked = [&](Migration m) {
        // The identifier and body are copied into the closure because `m` is gone once this lambda
        // returns; `ran` is shared by reference and so collects across both openings.
        return Migration{m.identifier, [&ran, id = m.identifier, body = m.body](Connection& c) {
                             ran.push_back(id);
                             body(c);
                         }};
    };
    const Migration addType{"v2_column_type", [](Connection& c) {
                                // The default also applies to rows that are already there, so the
                                // Inbox row reads as 'standard' below.
                                c.addColumn("columns", "type TEXT DEFAULT 'standard'");
                            }};
    {
        auto db = Database::open(databasePath());
        db->migrate({tracked(createColumns())});
        EXPECT_EQ(db->appliedMigrations(), QStringList{"v1_columns"});
    }
    auto db = Database::open(databasePath());
    db->migrate({tracked(createColumns()), tracked(addType)});
    // Both migrations are recorded by now, so this call runs neither. The three calls pass in five
    // migrations altogether, yet `ran` ends with two entries.
    db->migrate({tracked(createColumns()), tracked(addType)});
    EXPECT_EQ(ran, (std::vector<QString>{"v1_columns", "v2_column_type"}));
    EXPECT_EQ(db->appliedMigrations(), (QStringList{"v1_columns", "v2_column_type"}));
    EXPECT_EQ(db->read([](Connection& c) { return c.queryOne("SELECT type FROM columns")->text("type"); }),
              "standard");
    EXPECT_TRUE(foreignKeysEnforced(*db));
}

TEST(Migration, FailedMigrationLeavesNothingAndRunsAgainAtTheNextOpening) {
    bool fail = true;
    // Captures `fail` by reference, so the same migration can break on the first attempt and
    // succeed on the second.
    const Migration addTags{"v2_tags", [&](Connection& c) {
                                c.createTable("tags", {"id TEXT PRIMARY KEY"});
                                c.execute("INSERT INTO tags (id) VALUES ('T1')");
                                c.execute("UPDATE columns SET title = 'Changed'");
                                // The duplicate key comes last on purpose: by then a table, a row
                                // and an update exist that the rollback has to undo.
                                if (fail)
                                    c.execute("INSERT INTO tags (id) VALUES ('T1')");
                            }};
    {
        auto db = Database::open(databasePath());
        EXPECT_EQ(extendedCodeOf([&] { db->migrate({createColumns(), addTags}); }), SQLITE_CONSTRAINT_PRIMARYKEY);
        // Migrations commit one by one: v1 stays although v2 failed within the same call.
        EXPECT_EQ(db->appliedMigrations(), QStringList{"v1_columns"});
        db->read([](Connection& c) {
            EXPECT_FALSE(c.tableExists("tags"));
            EXPECT_EQ(c.queryOne("SELECT title FROM columns")->text("title"), "Inbox");
        });
        EXPECT_TRUE(foreignKeysEnforced(*db));
    }
    fail = false;
    auto db = Database::open(databasePath());
    // createTable("tags") would collide here if the failed attempt had left its table behind.
    db->migrate({createColumns(), addTags});
    EXPECT_EQ(db->appliedMigrations(), (QStringList{"v1_columns", "v2_tags"}));
    EXPECT_EQ(db->read([](Connection& c) { return c.query("SELECT id FROM tags").size(); }), 1u);
}

TEST(Migration, RunsWithForeignKeysOffAndChecksThemBeforeCommit) {
    auto db = Database::openInMemory();
    db->migrate({createColumns()});
    db->write([](Connection& c) { c.execute("INSERT INTO cards (id, columnId) VALUES ('K1', 'C1')"); });

    // Rebuilding a parent table drops it: with enforcement on, that would
    // delete its cards through the cascade.
    const Migration rebuild{"v2_rebuild_columns", [](Connection& c) {
                                c.createTable("columns_new", {"id TEXT PRIMARY KEY", "title TEXT NOT NULL",
                                                              "position INTEGER NOT NULL DEFAULT 0"});
                                c.execute("INSERT INTO columns_new (id, title) SELECT id, title FROM columns");
                                c.dropTable("columns");
                                // cards still names `columns` in its REFERENCES clause, so the
                                // renamed table takes over as parent and K1 finds C1 again.
                                c.execute("ALTER TABLE columns_new RENAME TO columns");
                            }};
    db->migrate({createColumns(), rebuild});
    EXPECT_EQ(db->read([](Connection& c) { return c.query("SELECT id FROM cards").size(); }), 1u);

    // A migration that leaves a dangling reference fails as a whole.
    const Migration dangling{"v3_dangling", [](Connection& c) {
                                 c.createTable("notes", {"id TEXT PRIMARY KEY"});
                                 // With enforcement off the insert itself goes through; the check
                                 // before commit is what reports K2, and `notes` must then vanish
                                 // with it.
                                 c.execute("INSERT INTO cards (id, columnId) VALUES ('K2', 'missing')");
                             }};
    EXPECT_EQ(extendedCodeOf([&] { db->migrate({createColumns(), rebuild, dangling}); }),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(db->appliedMigrations(), (QStringList{"v1_columns", "v2_rebuild_columns"}));
    db->read([](Connection& c) {
        EXPECT_FALSE(c.tableExists("notes"));
        EXPECT_EQ(c.query("SELECT id FROM cards").size(), 1u);
    });
    EXPECT_TRUE(foreignKeysEnforced(*db));
}

TEST(Migration, RefusesMisuse) {
    auto db = Database::openInMemory();
    // A repeated identifier is refused before anything runs, so not even the first copy is
    // applied.
    EXPECT_EQ(extendedCodeOf([&] { db->migrate({createColumns(), createColumns()}); }), SQLITE_MISUSE);
    EXPECT_TRUE(db->appliedMigrations().isEmpty());
    // A migration cannot start inside a write that is already open on the same database.
    EXPECT_EQ(extendedCodeOf([&] { db->write([&](Connection&) { db->migrate({createColumns()}); }); }),
              SQLITE_MISUSE);
    // Neither refusal may leave the database unusable: the same migration now applies normally.
    db->migrate({createColumns()});
    EXPECT_EQ(db->appliedMigrations(), QStringList{"v1_columns"});
}
