/*
 * Exercises the Database wrapper around SQLite, where work is passed as a callback to read() or
 * write() and receives a Connection. A write commits when its callback returns and is undone when
 * it throws; accesses nested on one thread work together, while other threads take turns. The
 * tests of constraints, rollback, schema changes and nesting start from boardDatabase(), and those
 * about files use the sandbox folder. Errors are compared by SQLite's extended result codes.
 */
#include "DbTestSupport.h"
#include "db/Database.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>

using namespace vantle;
using namespace vantle::db;
using vantle::dbtest::extendedCodeOf;

namespace {

// Holds one column, C1 "Inbox", and no cards. Later tests count on exactly these rows, and each
// constraint declared here is broken on purpose by a case in KeepsExtendedResultCodes.
std::unique_ptr<Database> boardDatabase() {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        c.createTable("columns", {"id TEXT PRIMARY KEY", "title TEXT NOT NULL UNIQUE", "position INTEGER NOT NULL"});
        c.createTable("cards", {"id TEXT PRIMARY KEY", "columnId TEXT NOT NULL REFERENCES columns(id) ON DELETE CASCADE",
                                "title TEXT NOT NULL CHECK (title <> '')"});
        c.execute("INSERT INTO columns (id, title, position) VALUES (?, ?, ?)", {"C1", "Inbox", 0});
    });
    return db;
}

// A table name cannot be bound as a parameter, so it is joined into the SQL; pass fixed names
// only. An aggregate without GROUP BY yields one row even for an empty table, so the result can be
// dereferenced.
qint64 count(Database& db, const QString& table) {
    return db.read([&](Connection& c) { return c.queryOne("SELECT count(*) AS n FROM " + table)->integer("n"); });
}

} // namespace

TEST(Database, WriteCommitsAndReturnsItsResult) {
    auto db = boardDatabase();
    // The row id is fetched inside the callback, since it belongs to the connection and a later
    // insert from elsewhere would change it.
    const qint64 rowid = db->write([](Connection& c) {
        c.execute("INSERT INTO cards (id, columnId, title) VALUES (?1, ?2, ?3)", {"K1", "C1", "First"});
        EXPECT_EQ(c.changes(), 1);
        return c.lastInsertRowId();
    });
    EXPECT_GT(rowid, 0);
    const auto row = db->read([](Connection& c) { return c.queryOne("SELECT title FROM cards WHERE id = ?", {"K1"}); });
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->text("title"), "First");
}

TEST(Database, FailedWriteLeavesNothingBehind) {
    auto db = boardDatabase();
    // A thrown exception and a failing statement both undo the earlier rows.
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K1', 'C1', 'a')");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    // The first K2 row goes in and the second breaks the primary key. SQLite itself undoes just
    // the failing statement, so the first row disappears only if write() rolls back the whole
    // transaction.
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K2', 'C1', 'b')");
        c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K2', 'C1', 'c')");
    }),
                 SqlError);
    EXPECT_EQ(count(*db, "cards"), 0);
    // The connection is usable afterwards.
    db->write([](Connection& c) { c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K3', 'C1', 'd')"); });
    EXPECT_EQ(count(*db, "cards"), 1);
}

TEST(Database, KeepsExtendedResultCodes) {
    auto db = boardDatabase();
    // Lets the constraint cases differ in their values alone; nullptr stands for SQL NULL.
    auto insertCard = [&](const Params& p) {
        db->write([&](Connection& c) { c.execute("INSERT INTO cards (id, columnId, title) VALUES (?, ?, ?)", p); });
    };
    struct Case {
        const char* name;
        std::function<void()> action;
        int code;
    };
    // Each statement breaks one rule only: the "unique" row repeats the title under a new id, the
    // "primary key" row repeats the id under a new title. The later cases are about misuse of the
    // wrapper: a read must not write, not even through a nested write() with an empty callback,
    // and must not leave a transaction open.
    const std::vector<Case> cases = {
        {"unique", [&] { db->write([](Connection& c) { c.execute("INSERT INTO columns VALUES ('C2', 'Inbox', 1)"); }); },
         SQLITE_CONSTRAINT_UNIQUE},
        {"primary key", [&] { db->write([](Connection& c) { c.execute("INSERT INTO columns VALUES ('C1', 'X', 1)"); }); },
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"not null", [&] { insertCard({"K1", "C1", nullptr}); }, SQLITE_CONSTRAINT_NOTNULL},
        {"check", [&] { insertCard({"K1", "C1", ""}); }, SQLITE_CONSTRAINT_CHECK},
        {"foreign key", [&] { insertCard({"K1", "nowhere", "t"}); }, SQLITE_CONSTRAINT_FOREIGNKEY},
        {"syntax", [&] { db->read([](Connection& c) { c.query("SELEC 1"); }); }, SQLITE_ERROR},
        {"missing table", [&] { db->read([](Connection& c) { c.query("SELECT * FROM nothing"); }); }, SQLITE_ERROR},
        {"parameter count", [&] { insertCard({"K1", "C1"}); }, SQLITE_RANGE},
        {"two statements", [&] { db->read([](Connection& c) { c.query("SELECT 1; SELECT 2"); }); }, SQLITE_MISUSE},
        {"write in a read", [&] { db->read([](Connection& c) { c.execute("DELETE FROM columns"); }); },
         SQLITE_READONLY},
        {"write inside a read", [&] { db->read([&](Connection&) { db->write([](Connection&) {}); }); },
         SQLITE_MISUSE},
        {"read leaves a transaction open", [&] { db->read([](Connection& c) { c.execute("BEGIN"); }); },
         SQLITE_MISUSE},
        {"write ends its own transaction",
         [&] {
             // The callback returns normally, but its ROLLBACK has already discarded C3. Without
             // an error the caller would take the row for saved.
             db->write([](Connection& c) {
                 c.execute("INSERT INTO columns VALUES ('C3', 'Lost', 2)");
                 c.execute("ROLLBACK");
             });
         },
         SQLITE_ABORT},
    };
    // The cases share one database, so each also shows that the failure before it left the
    // connection usable.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(extendedCodeOf(test.action), test.code);
    }
    // Still only "Inbox": neither C3 nor the DELETE tried in a read had an effect.
    EXPECT_EQ(count(*db, "columns"), 1);
    EXPECT_EQ(count(*db, "cards"), 0);
}

TEST(Database, ErrorDescriptionNamesCodeAndMessage) {
    auto db = boardDatabase();
    try {
        db->write([](Connection& c) { c.execute("INSERT INTO columns VALUES ('C2', 'Inbox', 1)"); });
        FAIL() << "no error";
    } catch (const SqlError& error) {
        // The extended code carries the primary one in its low byte: 2067 is 8 * 256 + 19, and 19
        // is SQLITE_CONSTRAINT.
        EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.message(), "UNIQUE constraint failed: columns.title");
        EXPECT_EQ(error.description(), "SQLite error 2067: UNIQUE constraint failed: columns.title");
        EXPECT_EQ(error.sql(), "INSERT INTO columns VALUES ('C2', 'Inbox', 1)");
    }
}

// SQLite normally leaves foreign keys off for a new connection, in which case the card would
// outlive its column.
TEST(Database, ForeignKeysAreEnforcedAndCascade) {
    auto db = boardDatabase();
    db->write([](Connection& c) { c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K1', 'C1', 't')"); });
    db->write([](Connection& c) { c.execute("DELETE FROM columns WHERE id = 'C1'"); });
    EXPECT_EQ(count(*db, "cards"), 0);
}

TEST(Database, OpeningAFileThatIsNotADatabaseFails) {
    const QString path = test::sandboxRoot() + "/garbage.db";
    {
        // The inner scope closes the file, so the bytes are on disk before it is opened as a
        // database.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite does not read a file's header when it opens it, only on first use. The test wants
        // the error from Database::open() itself, which therefore has to touch the content.
        file.write(QByteArray(8192, 'x'));
    }
    try {
        Database::open(path);
        FAIL() << "opened";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_NOTADB);
    }
    // A folder cannot be opened at all.
    EXPECT_EQ(extendedCodeOf([] { Database::open(test::sandboxRoot()); }) & 0xff, SQLITE_CANTOPEN);
}

TEST(Database, FileDatabaseKeepsItsRowsAcrossOpenings) {
    const QString path = test::sandboxRoot() + "/kept.db";
    {
        // Destroyed at the end of this scope, so the second opening reads what was really stored
        // in the file.
        auto db = Database::open(path);
        EXPECT_EQ(db->path(), path);
        db->write([](Connection& c) {
            c.createTable("notes", {"id INTEGER PRIMARY KEY", "body TEXT"});
            c.execute("INSERT INTO notes (body) VALUES (?)", {"kept"});
        });
    }
    auto db = Database::open(path);
    EXPECT_EQ(db->read([](Connection& c) { return c.scalar("SELECT body FROM notes"); }).storage(),
              SqlValue("kept").storage());
    EXPECT_EQ(Database::openInMemory()->path(), QString());
}

TEST(Database, SchemaHelpers) {
    auto db = boardDatabase();
    db->write([](Connection& c) {
        EXPECT_TRUE(c.tableExists("cards"));
        // SQLite compares table names without regard to case, and the lookup has to agree. The
        // next check rules out a match on part of a name.
        EXPECT_TRUE(c.tableExists("CARDS"));
        EXPECT_FALSE(c.tableExists("card"));
        c.addColumn("cards", "topicKey TEXT");
        EXPECT_EQ(c.tableColumns("cards"), (QStringList{"id", "columnId", "title", "topicKey"}));
        // A quote inside a quoted identifier must be doubled; creating, finding and dropping the
        // table all have to do so.
        c.createTable("odd \"name\"", {"x INTEGER"});
        EXPECT_TRUE(c.tableExists("odd \"name\""));
        c.dropTable("odd \"name\"");
        EXPECT_FALSE(c.tableExists("odd \"name\""));
        // A script may hold several statements, comments and trailing blank space, whereas query()
        // refuses a second statement with SQLITE_MISUSE.
        c.executeScript("CREATE TABLE a (x);\n-- comment\nINSERT INTO a VALUES (1); INSERT INTO a VALUES (2);\n");
        EXPECT_EQ(c.query("SELECT x FROM a ORDER BY x").size(), 2u);
    });
}

TEST(Database, CachedStatementsFollowSchemaChangesAndNestedUse) {
    auto db = boardDatabase();
    db->write([](Connection& c) {
        // The same SQL text is run before and after the column is added. A statement kept from the
        // first run must not go on reporting three columns.
        EXPECT_EQ(c.queryOne("SELECT * FROM columns")->columns().size(), 3);
        c.addColumn("columns", "type TEXT DEFAULT 'standard'");
        const auto row = c.queryOne("SELECT * FROM columns");
        EXPECT_EQ(row->columns().size(), 4);
        EXPECT_EQ(row->text("type"), "standard");
        c.execute("INSERT INTO columns (id, title, position) VALUES ('C2', 'Done', 1)");
        // The same statement, run again while its first run is still stepping.
        QStringList pairs;
        // If both loops stepped one shared statement, the inner run would move or reset the outer
        // one. Two rows inside two rows must give four pairs, in order.
        c.forEach("SELECT id FROM columns ORDER BY position", {}, [&](const Row& outer) {
            c.forEach("SELECT id FROM columns ORDER BY position", {},
                      [&](const Row& inner) { pairs << outer.text("id") + inner.text("id"); });
        });
        EXPECT_EQ(pairs, (QStringList{"C1C1", "C1C2", "C2C1", "C2C2"}));
    });
}

TEST(Database, NestedAccessOnOneThread) {
    auto db = boardDatabase();
    db->write([&](Connection& c) {
        c.execute("INSERT INTO cards (id, columnId, title) VALUES ('K1', 'C1', 'outer')");
        // A read inside the write sees its uncommitted row.
        EXPECT_EQ(db->read([](Connection& r) { return r.query("SELECT id FROM cards").size(); }), 1u);
        // A failing inner write undoes only its own work.
        EXPECT_THROW(db->write([](Connection& w) {
            w.execute("INSERT INTO cards (id, columnId, title) VALUES ('K2', 'C1', 'inner')");
            throw std::runtime_error("inner");
        }),
                     std::runtime_error);
        // A further inner write shows that the outer transaction is still open after the failure;
        // K3 is committed along with K1.
        db->write([](Connection& w) { w.execute("INSERT INTO cards (id, columnId, title) VALUES ('K3', 'C1', 'x')"); });
    });
    const auto ids = db->read([](Connection& c) {
        QStringList ids;
        c.forEach("SELECT id FROM cards ORDER BY id", {}, [&](const Row& r) { ids << r.text("id"); });
        return ids;
    });
    EXPECT_EQ(ids, (QStringList{"K1", "K3"}));
}

TEST(Database, ConcurrentAccessFromSeveralThreadsIsSerial) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        c.createTable("counter", {"id INTEGER PRIMARY KEY", "value INTEGER NOT NULL"});
        c.execute("INSERT INTO counter (id, value) VALUES (1, 0)");
    });
    constexpr int threads = 6;
    constexpr int increments = 200;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        // The threads are all created before any is started, so that their work overlaps as much
        // as possible.
        workers.emplace_back(QThread::create([&db] {
            for (int i = 0; i < increments; ++i) {
                // Read, then write what was read plus one: lost updates would
                // show if two writes ever overlapped.
                db->write([&](Connection& c) {
                    const qint64 value = c.queryOne("SELECT value FROM counter WHERE id = 1")->integer("value");
                    // A nested read on the thread that already has access must go straight
                    // through; if it waited its turn, the thread would wait for itself.
                    const qint64 again = db->read([](Connection& r) {
                        return r.queryOne("SELECT value FROM counter WHERE id = 1")->integer("value");
                    });
                    EXPECT_EQ(value, again);
                    c.execute("UPDATE counter SET value = ? WHERE id = 1", {value + 1});
                });
                db->read([](Connection& c) { c.query("SELECT * FROM counter"); });
            }
        }));
    }
    for (auto& worker : workers)
        worker->start();
    // The time limit turns a deadlock into a failed test instead of a run that never ends.
    for (auto& worker : workers)
        ASSERT_TRUE(worker->wait(60000));
    // 6 threads times 200 increments make 1200; each lost update would leave the value one lower.
    EXPECT_EQ(db->read([](Connection& c) { return c.queryOne("SELECT value FROM counter")->integer("value"); }),
              threads * increments);
}

// A writer going from one short write straight to the next (as the first
// index does) does not keep another thread out: that thread waits only for
// the write under way when it asked.
TEST(Database, AWaitingThreadGoesBeforeTheHoldersNextAccess) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) { c.createTable("t", {"id INTEGER PRIMARY KEY"}); });
    std::atomic<int> writes{0};
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> writer(QThread::create([&] {
        // At 3 ms or more per write, 500 writes last at least 1.5 seconds, long enough for the
        // read to arrive while the writer is busy. The flag ends the loop early once the
        // measurement is taken.
        for (int i = 0; i < 500 && !done; ++i) {
            db->write([&](Connection& c) {
                c.execute("INSERT INTO t DEFAULT VALUES");
                // Sleeping inside the callback keeps the database held nearly all the time,
                // leaving only a tiny gap between two writes for the other thread.
                QThread::msleep(3);
            });
            // Counted after write() returns, so the number covers finished writes only.
            ++writes;
        }
    }));
    writer->start();
    // Waits until the writer is well into its loop; a read made before that might meet no
    // competition.
    ASSERT_TRUE(test::waitUntil([&] { return writes >= 3; }, 30000));
    const int before = writes;
    db->read([](Connection& c) { c.scalar("SELECT count(*) FROM t"); });
    const int during = writes - before;
    done = true;
    ASSERT_TRUE(writer->wait(60000));
    // One write under way, and a little room for a busy machine.
    EXPECT_LE(during, 5) << during << " writes went first";
}
