/*
 * Checks what Database::observe announces after a commit, to whom and on which thread. A test
 * builds the schema with tagDatabase(), attaches one or more Recorders, writes, and then calls
 * settle() so that the event loop can deliver what was queued. The Recorder's list of table sets
 * is then compared with the expected one. Delivery needs a running event loop on the test's
 * thread, so a check made without spinning sees only what arrived earlier.
 */
#include "DbTestSupport.h"
#include "db/Database.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::db;

namespace {

// Records every announcement an observation delivers, and on which thread.
struct Recorder {
    // Deliveries are tied to this object: they run on its thread and end when it is destroyed.
    // Being a QObject, it also keeps a Recorder from being copied or moved, so the `this` captured
    // below stays valid.
    QObject context;
    std::vector<QSet<QString>> calls;
    std::vector<QThread*> threads;

    // The caller must keep the returned Observation, since replacing or cancelling it ends
    // delivery. An empty table set observes all tables.
    Observation observe(Database& db, const QSet<QString>& tables) {
        return db.observe(tables, &context, [this](const QSet<QString>& changed, const QString& error) {
            EXPECT_TRUE(error.isEmpty());
            calls.push_back(changed);
            threads.push_back(QThread::currentThread());
        });
    }
};

std::unique_ptr<Database> tagDatabase() {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        // The tables differ in how their rows can disappear: card_tags loses rows through
        // cascades, while log stands alone. This write happens before an observer is attached, so
        // it is not announced.
        c.executeScript("CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
                        "CREATE TABLE cards (id TEXT PRIMARY KEY, title TEXT);"
                        "CREATE TABLE card_tags (cardId TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE,"
                        "  tagId TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE, PRIMARY KEY (cardId, tagId));"
                        "CREATE TABLE log (line TEXT);"
                        "INSERT INTO log VALUES ('a'), ('b'), ('c');"
                        "INSERT INTO cards VALUES ('K1', 'one');");
    });
    return db;
}

// Lets queued announcements arrive, then reports the calls seen.
const std::vector<QSet<QString>>& settle(Recorder& recorder) {
    // Waiting a fixed time, rather than for the first call, also gives a surplus announcement the
    // chance to show up. The result refers to the live list, so it changes with later deliveries.
    test::spin(50);
    return recorder.calls;
}

} // namespace

TEST(Observation, CommitIsAnnouncedOnceWithTheObservedTablesItChanged) {
    auto db = tagDatabase();
    Recorder all, tags;
    Observation a = all.observe(*db, {});
    // Names match regardless of case, and the announcement uses the table's own spelling: "TAGS"
    // is reported as "tags".
    Observation t = tags.observe(*db, {"TAGS", "card_tags"});
    db->write([](Connection& c) {
        c.execute("INSERT INTO tags VALUES ('T1', 'red')");
        c.execute("INSERT INTO tags VALUES ('T2', 'blue')");
        c.execute("UPDATE cards SET title = 'uno'");
    });
    EXPECT_EQ(settle(all), (std::vector<QSet<QString>>{{"tags", "cards"}}));
    // settle(all) has already run the loop for both recorders. The cards update is left out here
    // because this observer did not ask for it.
    EXPECT_EQ(tags.calls, (std::vector<QSet<QString>>{{"tags"}}));

    // A write that changes none of the observed tables, or no row at all.
    db->write([](Connection& c) { c.execute("UPDATE cards SET title = 'x'"); });
    // The statement succeeds but matches no row, so it counts as no change.
    db->write([](Connection& c) { c.execute("DELETE FROM tags WHERE id = 'none'"); });
    EXPECT_EQ(settle(tags).size(), 1u);
    // One call from the first write plus one for the cards update; the empty delete adds none.
    EXPECT_EQ(all.calls.size(), 2u);
}

TEST(Observation, RolledBackWriteAnnouncesNothing) {
    auto db = tagDatabase();
    Recorder recorder;
    Observation o = recorder.observe(*db, {"tags"});
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute("INSERT INTO tags VALUES ('T1', 'red')");
        throw std::runtime_error("undo");
    }),
                 std::runtime_error);
    // Here the second insert breaks the primary key, so the error comes from SQLite rather than
    // from the caller's code.
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute("INSERT INTO tags VALUES ('T1', 'red')");
        c.execute("INSERT INTO tags VALUES ('T1', 'again')");
    }),
                 SqlError);
    EXPECT_TRUE(settle(recorder).empty());
    EXPECT_EQ(db->read([](Connection& c) { return c.query("SELECT * FROM tags").size(); }), 0u);

    // Nor does the part of a commit that a nested write rolled back.
    db->write([&](Connection& c) {
        c.execute("UPDATE cards SET title = 'kept'");
        // The inner exception is caught here, so the outer write goes on and commits its cards
        // update. The observer watches only tags, whose insert was undone with the inner write.
        EXPECT_THROW(db->write([](Connection& w) {
            w.execute("INSERT INTO tags VALUES ('T2', 'lost')");
            throw std::runtime_error("inner");
        }),
                     std::runtime_error);
    });
    EXPECT_TRUE(settle(recorder).empty());
}

TEST(Observation, DeletesTheUpdateHookMissesAreAnnounced) {
    auto db = tagDatabase();
    Recorder recorder;
    Observation o = recorder.observe(*db, {"log", "tags", "card_tags"});
    // No foreign key points at `log` and it has no trigger: SQLite would
    // empty it in one step, without a row event.
    db->write([](Connection& c) { c.execute("DELETE FROM log"); });
    EXPECT_EQ(settle(recorder), (std::vector<QSet<QString>>{{"log"}}));
    EXPECT_EQ(db->read([](Connection& c) { return c.query("SELECT * FROM log").size(); }), 0u);

    // Rows removed by a cascade are announced for their own table.
    db->write([](Connection& c) {
        c.execute("INSERT INTO tags VALUES ('T1', 'red')");
        c.execute("INSERT INTO card_tags VALUES ('K1', 'T1')");
    });
    // The announcement of the inserts must arrive before the list is cleared, or it would be
    // counted with the delete's.
    settle(recorder);
    recorder.calls.clear();
    // Deleting T1 also removes the row (K1, T1) from card_tags, a table this statement never
    // names.
    db->write([](Connection& c) { c.execute("DELETE FROM tags"); });
    EXPECT_EQ(settle(recorder), (std::vector<QSet<QString>>{{"tags", "card_tags"}}));

    // A dropped table changes too, although no row event names it.
    recorder.calls.clear();
    db->write([](Connection& c) { c.execute("INSERT INTO log VALUES ('d')"); });
    settle(recorder);
    recorder.calls.clear();
    db->write([](Connection& c) { c.dropTable("log"); });
    EXPECT_EQ(settle(recorder), (std::vector<QSet<QString>>{{"log"}}));
    EXPECT_FALSE(db->read([](Connection& c) { return c.tableExists("log"); }));
}

TEST(Observation, CommitOnAWorkerThreadReachesTheGuiThreadOnce) {
    auto db = tagDatabase();
    Recorder recorder;
    Observation o = recorder.observe(*db, {"tags"});
    QThread* gui = QThread::currentThread();
    QThread* writer = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // The test reads `writer` only after wait() has returned true, so the two threads do not
        // touch it at the same time.
        writer = QThread::currentThread();
        db->write([](Connection& c) { c.execute("INSERT INTO tags VALUES ('T1', 'red')"); });
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(5000));
    ASSERT_NE(writer, gui);
    // The commit is already done, but its announcement still sits in this thread's queue. settle()
    // then goes on spinning to catch a second one.
    ASSERT_TRUE(test::waitUntil([&] { return !recorder.calls.empty(); }));
    EXPECT_EQ(settle(recorder), (std::vector<QSet<QString>>{{"tags"}}));
    EXPECT_EQ(recorder.threads, (std::vector<QThread*>{gui}));
}

TEST(Observation, AnnouncementIsQueuedEvenOnTheObserversThread) {
    auto db = tagDatabase();
    Recorder recorder;
    Observation o = recorder.observe(*db, {});
    db->write([](Connection& c) { c.execute("INSERT INTO tags VALUES ('T1', 'red')"); });
    // The loop has not run since the commit, so a call seen here would mean the callback ran
    // inside write().
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(settle(recorder).size(), 1u);
}

TEST(Observation, StopsWhenCancelledOrWhenTheContextIsGone) {
    auto db = tagDatabase();
    auto gone = std::make_unique<Recorder>();
    Recorder cancelled, moved;
    Observation g = gone->observe(*db, {});
    Observation c = cancelled.observe(*db, {});
    Observation m = moved.observe(*db, {});
    // Announcements already queued are dropped too.
    db->write([](Connection& w) { w.execute("INSERT INTO tags VALUES ('T1', 'red')"); });
    // Destroying the context alone must be enough, for `g` is still held. A late delivery would
    // write into a destroyed Recorder.
    gone.reset();
    c.cancel();
    // Assigning an empty Observation drops the old one, which must stop delivery just as cancel()
    // does.
    m = Observation();
    db->write([](Connection& w) { w.execute("INSERT INTO tags VALUES ('T2', 'blue')"); });
    test::spin(50);
    EXPECT_TRUE(cancelled.calls.empty());
    EXPECT_TRUE(moved.calls.empty());
}

TEST(Observation, OutlivingTheDatabaseIsHarmless) {
    Recorder recorder;
    Observation o;
    {
        auto db = tagDatabase();
        // `o` is declared outside the block so that it is still held after the database is
        // destroyed.
        o = recorder.observe(*db, {});
        db->write([](Connection& w) { w.execute("INSERT INTO tags VALUES ('T1', 'red')"); });
    }
    // The announcement queued before the database went away is still delivered.
    EXPECT_EQ(settle(recorder).size(), 1u);
    o.cancel();
}
