#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// A store on a real on-disk database, loaded, with every commit of the load
// settled.
class BoardStoreReload : public ::testing::Test {
protected:
    void SetUp() override { makeStore(quietServices()); }

    void makeStore(BoardStoreServices services) {
        store = std::make_unique<BoardStore>(false, std::move(services));
        QCoro::waitFor(store->loadBoard());
        settle();
        thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
    }

    // Lets pending announcements and reloads run out.
    static void settle() { spin(250); }

    std::unique_ptr<BoardStore> store;
    QString thisWeek;
};

// Once armed, the next reload reads, then waits at a gate before it
// returns; other reloads read at once.
struct GatedReader {
    QSemaphore hasRead;
    QSemaphore gate;
    std::atomic<bool> armed{false};
    std::atomic<bool> gatedReturned{false};

    BoardStoreServices services() {
        BoardStoreServices result = quietServices();
        result.readSnapshot = [this](const DatabaseManager& db, const std::optional<QString>& selected) {
            auto snapshot = ReloadSnapshot::read(db, selected);
            if (armed.exchange(false)) {
                hasRead.release();
                gate.acquire();
                gatedReturned = true;
            }
            return snapshot;
        };
        return result;
    }
};

// A loaded store on the gated reader, with the load's commits settled.
std::unique_ptr<BoardStore> loadedStore(GatedReader& reader) {
    auto store = std::make_unique<BoardStore>(false, reader.services());
    QCoro::waitFor(store->loadBoard());
    spin(250);
    return store;
}

} // namespace

TEST_F(BoardStoreReload, BurstOfCommitsCausesOneReload) {
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QElapsedTimer sinceLastCommit;
    for (int i = 0; i < 3; ++i) {
        store->db().insertCard(makeCard(QStringLiteral("C%1").arg(i), thisWeek, i));
        sinceLastCommit.start();
        spin(10);
    }
    ASSERT_TRUE(reloads.wait(1000));
    EXPECT_GE(sinceLastCommit.elapsed(), BoardStore::reloadDebounceMs - 5);
    settle();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(store->cardsByColumn().value(thisWeek).size(), 3);
    ASSERT_TRUE(store->findCard(QStringLiteral("C2")));
}

// A writer that never pauses for the quiet period still gets its changes
// shown while it writes, within the reload cap: commits 20 ms apart for 2 s.
// In memory, so that each commit takes far less than the beat, whatever the
// disk. The margin over the cap absorbs a busy machine; a cap four times
// as long does not fit in it.
TEST(BoardStoreReloadStream, SteadyStreamOfCommitsIsShownWithinTheCap) {
    auto store = std::make_unique<BoardStore>(true, quietServices());
    QCoro::waitFor(store->loadBoard());
    spin(250);
    const QString thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
    std::atomic<bool> writing{true};
    // Started just before the writer, whose first commit comes at once.
    QElapsedTimer sinceFirstCommit;
    qint64 firstShownAfterMs = -1;
    QObject context;
    QObject::connect(store.get(), &BoardStore::reloadApplied, &context, [&] {
        if (firstShownAfterMs < 0 && writing && holdsCard(*store, QStringLiteral("STREAM-0")))
            firstShownAfterMs = sinceFirstCommit.elapsed();
    });
    sinceFirstCommit.start();
    std::thread writer([&, db = store->sharedDb(), column = thisWeek] {
        // On a fixed 20 ms beat, however long each commit takes.
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            db->insertCard(makeCard(QStringLiteral("STREAM-%1").arg(i), column, i));
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        writing = false;
    });
    EXPECT_TRUE(waitUntil([&] { return !writing; }, 10000));
    writer.join();
    EXPECT_GE(firstShownAfterMs, 0) << "not shown while the stream ran";
    // The cap itself, not the store's constant: a longer cap must fail here.
    constexpr int capMs = 250;
    EXPECT_LE(firstShownAfterMs, capMs + 400);
    // The stream's end is still shown once it goes quiet.
    EXPECT_TRUE(waitUntil([&] { return holdsCard(*store, QStringLiteral("STREAM-99")); }, 2000));
}

TEST_F(BoardStoreReload, WriteFromAnotherThreadReachesTheStore) {
    std::thread writer([db = store->sharedDb(), column = thisWeek] {
        db->insertCard(makeCard(QStringLiteral("FROM-WORKER"), column));
    });
    writer.join();
    EXPECT_TRUE(waitUntil([&] { return holdsCard(*store, QStringLiteral("FROM-WORKER")); }, 2000));
}

TEST_F(BoardStoreReload, FileTagWriteRaisesTheFileDataVersionOnce) {
    DatabaseManager& db = store->db();
    db.insertFileEntry(FileEntry{QStringLiteral("F1"), QStringLiteral("/notes"), QStringLiteral("plan.md"),
                                 QStringLiteral("Plan"), std::nullopt, 1, 1});
    const QString tag = db.findOrCreateTagIds({QStringLiteral("work")}).first();
    settle();
    EXPECT_TRUE(store->hasAnyFiles());
    const quint64 before = store->fileDataVersion();
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);

    db.addFileTag(QStringLiteral("F1"), tag);
    settle();
    EXPECT_EQ(store->fileDataVersion(), before + 1);
    EXPECT_EQ(reloads.count(), 1);

    // A write elsewhere leaves the version alone.
    db.insertCard(makeCard(QStringLiteral("A"), thisWeek));
    settle();
    EXPECT_EQ(store->fileDataVersion(), before + 1);
}

TEST_F(BoardStoreReload, ColumnEmptiedByAnotherWriterLosesItsEntry) {
    store->db().insertCard(makeCard(QStringLiteral("ONLY"), thisWeek));
    settle();
    ASSERT_EQ(store->cardsByColumn().value(thisWeek).size(), 1);
    store->setSelectedCardId(QStringLiteral("ONLY"));

    store->db().deleteCard(QStringLiteral("ONLY"));
    settle();
    EXPECT_FALSE(store->cardsByColumn().contains(thisWeek));
    EXPECT_FALSE(store->findCard(QStringLiteral("ONLY")));
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("ONLY")); // the selection stays
}

TEST_F(BoardStoreReload, FailedCardsReadLeavesTheBoardAsItWas) {
    store->db().insertCard(makeCard(QStringLiteral("KEPT"), thisWeek));
    settle();
    const auto before = store->cardsByColumn();
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QSignalSpy cardChanges(store.get(), &BoardStore::cardsByColumnChanged);

    execute(store->db(), QStringLiteral("ALTER TABLE cards RENAME TO cards_elsewhere"));
    QCoro::waitFor(store->reload());
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(cardChanges.count(), 0);
    EXPECT_TRUE(holdsCard(*store, QStringLiteral("KEPT")));
    EXPECT_EQ(store->columns().size(), 4);
}

TEST_F(BoardStoreReload, UnchangedBoardAnnouncesNothingButTheReload) {
    QSignalSpy caughtUp(store.get(), &BoardStore::reloadApplied);
    store->db().insertCard(makeCard(QStringLiteral("A"), thisWeek));
    // The reload the insert's announcement brings, so that none comes later.
    ASSERT_TRUE(caughtUp.wait(5000));
    settle();
    QSignalSpy cardChanges(store.get(), &BoardStore::cardsByColumnChanged);
    QSignalSpy columnChanges(store.get(), &BoardStore::columnsChanged);
    QSignalSpy overdueChanges(store.get(), &BoardStore::overdueCountChanged);
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    QCoro::waitFor(store->reload());
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(columnChanges.count(), 0);
    EXPECT_EQ(cardChanges.count(), 0);
    EXPECT_EQ(overdueChanges.count(), 0);
}

// Nudge, new and dismissing are the board's own flags, never stored: a
// reload brought by another writer's change keeps them on the same card.
TEST_F(BoardStoreReload, ViewFlagsSurviveAReloadOfTheSameCard) {
    Card nudge = makeCard(QStringLiteral("N"), thisWeek);
    nudge.isNudge = true;
    ASSERT_TRUE(store->addCard(nudge));
    Card fresh = makeCard(QStringLiteral("F"), thisWeek, 1);
    fresh.isNew = true;
    ASSERT_TRUE(store->addCard(fresh));
    ASSERT_TRUE(store->addCard(makeCard(QStringLiteral("P"), thisWeek, 2)));
    QCoro::waitFor(store->reload());

    store->db().dbQueue().write([](db::Connection& conn) {
        conn.execute("UPDATE cards SET title = 'Renamed elsewhere' WHERE id = 'N'");
    });
    QCoro::waitFor(store->reload());
    const auto card = [&](const char* id) { return store->findCard(QString::fromLatin1(id))->card; };
    EXPECT_EQ(card("N").title, QStringLiteral("Renamed elsewhere"));
    EXPECT_TRUE(card("N").isNudge);
    EXPECT_FALSE(card("N").isNew);
    EXPECT_TRUE(card("F").isNew);
    EXPECT_FALSE(card("F").isNudge);
    EXPECT_FALSE(card("P").isNudge);
    EXPECT_FALSE(card("P").isNew);

    // A card deleted and written again under the same id by another writer
    // is still the board's card; one that is gone takes its flags with it.
    store->db().deleteCard(QStringLiteral("N"));
    QCoro::waitFor(store->reload());
    EXPECT_FALSE(store->findCard(QStringLiteral("N")));
    store->db().insertCard(makeCard(QStringLiteral("N"), thisWeek, 3));
    QCoro::waitFor(store->reload());
    ASSERT_TRUE(store->findCard(QStringLiteral("N")));
    EXPECT_FALSE(card("N").isNudge);
}

// Another writer changes one field of a card at a time; after the reload the
// board shows each change, whichever field it was.
TEST_F(BoardStoreReload, EveryFieldAnotherWriterChangesReachesTheBoard) {
    Card base = makeCard(QStringLiteral("A"), thisWeek);
    base.description = QStringLiteral("first words");
    base.context = QStringLiteral("from a talk");
    base.dueDate = QStringLiteral("2030-01-01");
    base.priority = Priority::low;
    base.confidence = 80;
    store->db().insertCard(base);
    store->db().insertCard(makeCard(QStringLiteral("B"), thisWeek, 1));
    QCoro::waitFor(store->reload());
    const QString doneColumn = columnId(store->columns(), QStringLiteral("Done"));

    const auto shown = [&]() -> std::optional<Card> {
        for (const QList<Card>& cards : store->cardsByColumn()) {
            for (const Card& card : cards) {
                if (card.id == QStringLiteral("A"))
                    return card;
            }
        }
        return std::nullopt;
    };
    const auto setTags = [&](const QStringList& names) {
        const QStringList ids = store->db().findOrCreateTagIds(names);
        store->db().dbQueue().write([&](db::Connection& conn) {
            conn.execute("DELETE FROM card_tags WHERE cardId = 'A'");
            for (qsizetype i = 0; i < ids.size(); ++i)
                conn.execute("INSERT INTO card_tags (cardId, tagId, position) VALUES ('A', ?, ?)",
                             {ids[i], i});
        });
    };
    const struct {
        const char* field;
        std::function<void(Card&)> change; // of the stored card; tags are written apart
        QStringList tags;
    } cases[] = {
        {"title", [](Card& c) { c.title = QStringLiteral("Renamed"); }, {}},
        {"description", [](Card& c) { c.description = QStringLiteral("other words"); }, {}},
        {"no description", [](Card& c) { c.description.reset(); }, {}},
        {"context", [](Card& c) { c.context = QStringLiteral("from a mail"); }, {}},
        {"due date", [](Card& c) { c.dueDate = QStringLiteral("2031-02-03"); }, {}},
        {"no due date", [](Card& c) { c.dueDate.reset(); }, {}},
        {"priority", [](Card& c) { c.priority = Priority::high; }, {}},
        {"done", [](Card& c) { c.isDone = true; }, {}},
        {"confidence", [](Card& c) { c.confidence = 95; }, {}},
        {"position", [](Card& c) { c.position = 2; }, {}},
        {"column", [&](Card& c) { c.columnId = doneColumn; }, {}},
        {"tags", {}, {QStringLiteral("red"), QStringLiteral("blue")}},
        {"tag order", {}, {QStringLiteral("blue"), QStringLiteral("red")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::optional<Card> before = shown();
        ASSERT_TRUE(before);
        Card changed = *before;
        if (c.change) {
            c.change(changed);
            store->db().updateCard(changed);
        } else {
            setTags(c.tags);
        }
        QCoro::waitFor(store->reload());
        const std::optional<Card> after = shown();
        ASSERT_TRUE(after);
        if (c.change) {
            EXPECT_EQ(after->toJson(), changed.toJson());
        } else {
            QStringList names;
            for (const Tag& tag : after->tags)
                names << tag.name;
            EXPECT_EQ(names, c.tags);
        }
    }
}

// A reload after another writer's change keeps the cards that did not
// change as the board showed them, texts shared, wherever they now stand in
// their column; the changed card comes as read.
TEST_F(BoardStoreReload, UnchangedCardsKeepTheTextsOfTheBoardShown) {
    for (int i = 0; i < 4; ++i)
        store->db().insertCard(makeCard(QStringLiteral("ABCD").mid(i, 1), thisWeek, i));
    QCoro::waitFor(store->reload());
    // Held here, so no text of the board shown can be freed and its place
    // taken by a text read again.
    const QList<Card> before = store->cardsByColumn().value(thisWeek);
    ASSERT_EQ(before.size(), 4);

    store->db().dbQueue().write([](db::Connection& conn) {
        conn.execute("DELETE FROM cards WHERE id = 'B'");
        conn.execute("UPDATE cards SET title = 'Changed elsewhere' WHERE id = 'C'");
    });
    QCoro::waitFor(store->reload());
    const QList<Card> after = store->cardsByColumn().value(thisWeek);
    ASSERT_EQ(after.size(), 3);
    const struct {
        qsizetype was, now;
        bool shared;
    } cases[] = {{0, 0, true}, {2, 1, false}, {3, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(before[c.was].id.toStdString());
        ASSERT_EQ(after[c.now].id, before[c.was].id);
        EXPECT_EQ(after[c.now].title.constData() == before[c.was].title.constData(), c.shared);
        EXPECT_EQ(after[c.now].columnId.constData() == before[c.was].columnId.constData(), c.shared);
    }
    EXPECT_EQ(after[1].title, QStringLiteral("Changed elsewhere"));
    EXPECT_EQ(after[0].toJson(), before[0].toJson());
    EXPECT_EQ(after[2].toJson(), before[3].toJson());
}

// Two reloads overlap: the one that read first but finished last is dropped.
TEST(BoardStoreReloadOrder, OlderSnapshotNeverReplacesANewerOne) {
    GatedReader reader;
    auto store = loadedStore(reader);
    const QString column = columnId(store->columns(), QStringLiteral("This Week"));
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);

    reader.armed = true;
    store->reload(); // reads the board without the card, then waits
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    store->db().insertCard(makeCard(QStringLiteral("NEW"), column));
    ASSERT_TRUE(reloads.wait(2000)); // the reload of the observed commit
    ASSERT_TRUE(holdsCard(*store, QStringLiteral("NEW")));

    reader.gate.release();
    ASSERT_TRUE(waitUntil([&] { return reader.gatedReturned.load(); }));
    spin(200);
    EXPECT_TRUE(holdsCard(*store, QStringLiteral("NEW")));
    EXPECT_EQ(reloads.count(), 1);
}

// Two reloads overlap the other way: the older one reads late (after a card
// moved) and is shown first; the newer one read the board before the move and
// is shown after it. Each time the store finds every card it shows: the
// card-to-column index always fits the board, also when a snapshot's cards
// stand where the board showed them when its read began but no longer do.
TEST(BoardStoreReloadOrder, EveryCardShownIsFoundAfterOverlappingReloads) {
    QSemaphore firstArrived, firstMayRead, secondHasRead, secondMayReturn;
    std::atomic<int> reads{0};
    BoardStoreServices services = quietServices();
    std::atomic<bool> gated{false};
    services.readSnapshot = [&](const DatabaseManager& db, const std::optional<QString>& selected) {
        const int read = gated ? ++reads : 0;
        if (read == 1) {
            firstArrived.release();
            firstMayRead.acquire();
        }
        auto snapshot = ReloadSnapshot::read(db, selected);
        if (read == 2) {
            secondHasRead.release();
            secondMayReturn.acquire();
        }
        return snapshot;
    };
    auto store = std::make_unique<BoardStore>(false, std::move(services));
    QCoro::waitFor(store->loadBoard());
    const QString thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
    const QString later = columnId(store->columns(), QStringLiteral("In Progress"));
    ASSERT_FALSE(later.isEmpty());
    store->db().insertCard(makeCard(QStringLiteral("MOVER"), thisWeek, 0));
    spin(250);
    ASSERT_EQ(store->findCard(QStringLiteral("MOVER"))->columnId, thisWeek);

    QStringList lost; // cards shown but not found, at each reload shown
    int shown = 0;
    QObject::connect(store.get(), &BoardStore::reloadApplied, [&] {
        ++shown;
        for (const QList<Card>& cards : store->cardsByColumn()) {
            for (const Card& card : cards) {
                if (!store->findCard(card.id))
                    lost << card.id;
            }
        }
    });
    gated = true;
    store->reload(); // older: waits before it reads
    ASSERT_TRUE(firstArrived.tryAcquire(1, 5000));
    store->reload(); // newer: reads the card in This Week, then waits
    ASSERT_TRUE(secondHasRead.tryAcquire(1, 5000));
    store->db().dbQueue().write([&](db::Connection& conn) {
        conn.execute("UPDATE cards SET columnId = ? WHERE id = 'MOVER'", {later});
    });
    gated = false; // the reload of that commit reads at once
    firstMayRead.release();
    ASSERT_TRUE(waitUntil([&] { return shown >= 1; }));
    secondMayReturn.release();
    ASSERT_TRUE(waitUntil([&] { return shown >= 2; }));
    spin(400);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(", ").toStdString();
    EXPECT_EQ(store->findCard(QStringLiteral("MOVER"))->columnId, later);
}

TEST(BoardStoreReloadOrder, SelectionMadeWhileReadingKeepsItsHistory) {
    GatedReader reader;
    auto store = loadedStore(reader);
    const QString column = columnId(store->columns(), QStringLiteral("This Week"));
    store->db().insertCard(makeCard(QStringLiteral("FIRST"), column, 0));
    store->db().insertCard(makeCard(QStringLiteral("SECOND"), column, 1));
    spin(250);
    store->setSelectedCardId(QStringLiteral("FIRST"));

    reader.armed = true;
    store->reload(); // reads FIRST's history
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    store->setSelectedCardId(QStringLiteral("SECOND"));
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    reader.gate.release();
    ASSERT_TRUE(reloads.wait(2000));
    // The selection's own read brings SECOND's history.
    EXPECT_TRUE(waitUntil([&] { return !store->selectedCardActivityCache().isEmpty(); }));
    EXPECT_EQ(store->selectedCardActivityCache().keys(), QStringList{QStringLiteral("SECOND")});
    EXPECT_FALSE(store->selectedCardActivityCache().value(QStringLiteral("SECOND")).isEmpty());
}

// The selection's own read of a history, overtaken by a reload that read the
// card's newer history, is not shown after it: the feed never goes back.
TEST(BoardStoreReloadOrder, ASelectionsReadOvertakenByAReloadIsNotShown) {
    GatedReader reader;
    QSemaphore historyRead;
    QSemaphore historyGate;
    std::atomic<bool> gated{true};
    BoardStoreServices services = reader.services();
    services.readActivity = [&](const DatabaseManager& db, const QString& cardId) {
        QList<CardEvent> history = ReloadSnapshot::readActivity(db, cardId);
        if (gated.exchange(false)) {
            historyRead.release();
            historyGate.acquire();
        }
        return history;
    };
    auto store = std::make_unique<BoardStore>(false, services);
    QCoro::waitFor(store->loadBoard());
    spin(250);
    const QString column = columnId(store->columns(), QStringLiteral("This Week"));
    store->db().insertCard(makeCard(QStringLiteral("C1"), column, 0));
    store->db().insertCardEvent(QStringLiteral("C1"), CardEvent::Kind::moved, CardEvent::Actor::claude,
                                QStringLiteral("First"), 1'700'000'100);
    spin(250);

    store->setSelectedCardId(QStringLiteral("C1"));
    ASSERT_TRUE(historyRead.tryAcquire(1, 2000)); // read, and held back
    store->db().insertCardEvent(QStringLiteral("C1"), CardEvent::Kind::moved, CardEvent::Actor::claude,
                                QStringLiteral("Second"), 1'700'000'200);
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    ASSERT_TRUE(reloads.wait(2000));
    ASSERT_EQ(store->selectedCardActivityCache().value(QStringLiteral("C1")).last().detail,
              QStringLiteral("Second"));

    historyGate.release();
    spin(300);
    EXPECT_EQ(store->selectedCardActivityCache().value(QStringLiteral("C1")).last().detail,
              QStringLiteral("Second"));
}

TEST(BoardStoreReloadOrder, StoreReleasedWhileReadingEndsTheReloadQuietly) {
    GatedReader reader;
    auto store = loadedStore(reader);
    reader.armed = true;
    store->reload();
    ASSERT_TRUE(reader.hasRead.tryAcquire(1, 2000));
    const std::weak_ptr<DatabaseManager> database = store->sharedDb();
    store.reset();
    EXPECT_FALSE(database.expired()) << "the read still uses the database";
    reader.gate.release();
    // The reload resumes, finds the store gone and lets the database go.
    EXPECT_TRUE(waitUntil([&] { return database.expired(); }, 2000));
}
