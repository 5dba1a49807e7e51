/*
 * Drives the store's card operations (add, merge of a repeated suggestion, edit, toggle done,
 * delete) and follows each one into the cards the board shows, the stored rows, the card's events,
 * the queue of sync rows and the toast. Raw SQL and direct database calls play another writer, so
 * the board can lag behind the rows on purpose. Two of the table tests call SetUp again in each
 * case to start from a new board, and anything planted for a case has to come after that call.
 * Tests that pin the clock clear its source at their end.
 */
#include "StoreOpsFixture.h"

#include "account/SyncPayloadCoder.h"
#include "platform/Clock.h"

using namespace vantle;
using namespace vantle::test;

namespace {

// The tables below pass an empty column, because the case tables are built before the case's own
// board; the loop fills in columnId after SetUp. A sourceId left out stays nullopt, which is a
// different input from the empty string one case passes.
Card suggestion(const QString& id, const QString& column, const QString& title,
                const std::optional<QString>& meeting,
                const std::optional<QString>& sourceId = std::nullopt) {
    Card card = makeCard(id, column);
    card.title = title;
    card.source = CardSource::granola;
    card.sourceMeetingTitle = meeting;
    card.sourceId = sourceId;
    return card;
}

using CardsOps = StoreOps;

} // namespace

// The Inbox gate: only cards from Granola wait in the Inbox; any card may
// enter another column.
TEST_F(CardsOps, OnlyGranolaCardsEnterTheInbox) {
    // One flag, added, decides every expectation: the return value, the stored row, the shown
    // list, the sync row and the "created" event. A refused card must leave no trace in any of
    // them.
    struct Case {
        const char* name;
        std::optional<CardSource> source;
        bool toInbox;
        bool added;
    };
    const Case cases[] = {
        {"manual into Inbox", CardSource::manual, true, false},
        {"claude into Inbox", CardSource::claude, true, false},
        {"no source into Inbox", std::nullopt, true, false},
        {"granola into Inbox", CardSource::granola, true, true},
        {"manual into This Week", CardSource::manual, false, true},
        {"granola into This Week", CardSource::granola, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = c.toInbox ? inbox : thisWeek;
        // All cases share one board, so ids run from G0 to G5 to keep the cards apart.
        Card card = makeCard(QStringLiteral("G%1").arg(n++), column);
        card.source = c.source;
        // Distinct titles keep one Granola card from counting as a repeat of another, which would
        // merge it instead of adding it.
        card.title = QString::fromLatin1(c.name);
        // Taken anew in each case because accepted cards stay: This Week already shows G4 when G5
        // is added after it.
        const QStringList shownBefore = shownIds(column);
        const qsizetype rowsBefore = syncRows(db()).size();

        EXPECT_EQ(store->addCard(card), c.added);
        EXPECT_EQ(db().fetchCard(card.id).has_value(), c.added);
        EXPECT_EQ(shownIds(column), c.added ? shownBefore + QStringList{card.id} : shownBefore);
        EXPECT_EQ(syncRows(db()).size(), rowsBefore + (c.added ? 1 : 0));
        EXPECT_EQ(eventKinds(card.id), c.added ? QStringList{QStringLiteral("created")} : QStringList{});
        // A refusal is not an error, so it stays silent just like a successful add.
        EXPECT_FALSE(store->toast());
    }
    expectBoardMatchesDatabase();
}

// Which suggestions repeat a card on the board, and what becomes of them.
TEST_F(CardsOps, RepeatedSuggestionsMergeIntoTheirInboxCardOnly) {
    // merges and inserted are never both true. With both false the suggestion is dropped: the card
    // it repeats has left the Inbox and must not be changed, yet no second card may appear.
    struct Case {
        const char* name;
        Card existing;
        Card incoming;
        bool existingAccepted; // moved to This Week before the suggestion comes
        bool merges;           // the Inbox card takes the suggestion
        bool inserted;         // the suggestion becomes a card of its own
    };
    const QString title = QStringLiteral("Send the  deck\n to Ana");
    // With case folded, runs of blanks collapsed and the ends trimmed, both titles read "send the
    // deck to ana". What then decides a case is its source ids, its meeting titles or where the
    // existing card lies.
    const QString sameTitle = QStringLiteral("  send the deck to ANA ");
    const Case cases[] = {
        {"same text up to case and blanks, meeting titles too",
         suggestion("E1", {}, title, QStringLiteral("Weekly Sync")),
         suggestion("N1", {}, sameTitle, QStringLiteral("weekly  sync")), false, true, false},
        {"accepted into This Week", suggestion("E2", {}, title, QStringLiteral("Weekly Sync")),
         suggestion("N2", {}, sameTitle, QStringLiteral("Weekly Sync")), true, false, false},
        {"different source ids", suggestion("E3", {}, title, QStringLiteral("Weekly"), QStringLiteral("s-1")),
         suggestion("N3", {}, sameTitle, QStringLiteral("Weekly"), QStringLiteral("s-2")), false, false,
         true},
        {"same source ids, other meetings",
         suggestion("E4", {}, title, QStringLiteral("Monday"), QStringLiteral("s-1")),
         suggestion("N4", {}, sameTitle, QStringLiteral("Friday"), QStringLiteral("s-1")), false, true,
         false},
        {"no source ids, no meeting titles", suggestion("E5", {}, title, std::nullopt),
         suggestion("N5", {}, sameTitle, std::nullopt), false, false, true},
        {"one source id empty, meetings equal",
         suggestion("E6", {}, title, QStringLiteral("Weekly"), QStringLiteral("")),
         suggestion("N6", {}, sameTitle, QStringLiteral("weekly"), QStringLiteral("s-9")), false, true,
         false},
        {"other title", suggestion("E7", {}, title, QStringLiteral("Weekly")),
         suggestion("N7", {}, QStringLiteral("Send the deck"), QStringLiteral("Weekly")), false, false, true},
        // Words apart by any Unicode white space are the same words.
        {"no-break spaces in title and meeting", suggestion("E8", {}, title, QStringLiteral("Weekly Sync")),
         suggestion("N8", {}, QStringLiteral("Send\u00a0the deck to\u00a0Ana"), QStringLiteral("Weekly\u00a0Sync")),
         false, true, false},
        {"ideographic space, line separator, narrow no-break space",
         suggestion("E9", {}, title, QStringLiteral("Weekly Sync")),
         suggestion("N9", {}, QStringLiteral("\u3000Send the\u2028deck to\u202fAna"), QStringLiteral("Weekly Sync")),
         false, true, false},
        {"a no-break space inside a word still splits it",
         suggestion("E10", {}, QStringLiteral("Send the deck"), QStringLiteral("Weekly")),
         suggestion("N10", {}, QStringLiteral("Send the de\u00a0ck"), QStringLiteral("Weekly")), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on its own board.
        SetUp();
        // The columns of this board.
        Card existing = c.existing;
        existing.columnId = inbox;
        // Confidence and priority tell the two halves of a merge apart: the incoming card has no
        // confidence, so 0.4 must be cleared, while the high priority belongs to the existing card
        // and must survive.
        existing.confidence = 0.4;
        existing.priority = Priority::high;
        ASSERT_TRUE(store->addCard(existing));
        if (c.existingAccepted) {
            // The move has to be finished before the suggestion comes, so that the suggestion
            // meets a card in This Week and the move's own sync rows are already part of
            // rowsBefore.
            store->moveCard(existing.id, thisWeek, 0, true);
            store->finishPendingMoves();
        }
        Card incoming = c.incoming;
        incoming.columnId = inbox;
        incoming.confidence.reset();
        incoming.description = QStringLiteral("From the meeting");
        const qsizetype rowsBefore = syncRows(db()).size();

        // The result is true only for a card of its own; a merge and a dropped suggestion both
        // return false, and the checks below tell them apart.
        EXPECT_EQ(store->addCard(incoming), c.inserted);
        EXPECT_EQ(db().fetchCard(incoming.id).has_value(), c.inserted);
        const Card stored = storedCard(existing.id);
        // If the card is missing from the board, an empty Card makes the comparison below fail,
        // where dereferencing an empty optional would be undefined.
        const Card shown = shownCard(existing.id).value_or(Card{});
        if (c.merges) {
            EXPECT_EQ(stored.title, incoming.title);
            EXPECT_EQ(stored.description, incoming.description);
            EXPECT_FALSE(stored.confidence);
            EXPECT_EQ(stored.priority, Priority::high); // the card's own fields stay
            EXPECT_EQ(stored.columnId, inbox);
            EXPECT_TRUE(sameContent(shown, stored));
            // A merge is queued as an update of the existing card's row. The incoming id gets
            // neither a stored row nor a sync row.
            const QList<SyncEventRecord> rows = syncRows(db());
            ASSERT_EQ(rows.size(), rowsBefore + 1);
            EXPECT_EQ(rows.last().operation, QStringLiteral("update"));
            EXPECT_EQ(rows.last().rowId, existing.id);
        } else {
            EXPECT_EQ(stored.title, existing.title);
            EXPECT_EQ(stored.confidence, 0.4);
            // A dropped suggestion leaves the queue as it was; an inserted one adds exactly one
            // row.
            EXPECT_EQ(syncRows(db()).size(), rowsBefore + (c.inserted ? 1 : 0));
        }
        expectBoardMatchesDatabase();
    }
}

// This addCard overload takes only a title, a column and a source, so the store fills in the rest:
// an id, the task type and the position after the last card. With A, B and C at 0 to 2 the new
// card gets 3.
TEST_F(CardsOps, ComposerCardGoesLastWithItsEvent) {
    addStored(thisWeek, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    store->addCard(QStringLiteral("Write tests"), thisWeek, CardSource::manual);

    const QList<Card> shown = store->cardsByColumn().value(thisWeek);
    ASSERT_EQ(shown.size(), 4);
    const Card added = shown.last();
    EXPECT_EQ(added.title, QStringLiteral("Write tests"));
    EXPECT_EQ(added.position, 3);
    EXPECT_EQ(added.cardType, CardType::task);
    // Holds only if the generated id contains no lower-case letters.
    EXPECT_EQ(added.id, added.id.toUpper());
    EXPECT_EQ(storedIds(thisWeek).last(), added.id);
    const QList<CardEvent> events = db().fetchEvents(added.id);
    ASSERT_EQ(events.size(), 1);
    // The event's actor follows the card's source. A manual card is the user's and carries no
    // detail; the Granola card further down names granola and carries its meeting title.
    EXPECT_EQ(events[0].actor, CardEvent::Actor::user);
    EXPECT_FALSE(events[0].detail);

    const Card meeting =
        suggestion(QStringLiteral("M"), inbox, QStringLiteral("Call Bo"), QStringLiteral("Standup"));
    ASSERT_TRUE(store->addCard(meeting));
    const QList<CardEvent> meetingEvents = db().fetchEvents(meeting.id);
    ASSERT_EQ(meetingEvents.size(), 1);
    EXPECT_EQ(meetingEvents[0].actor, CardEvent::Actor::granola);
    EXPECT_EQ(meetingEvents[0].detail, QStringLiteral("Standup"));
    expectBoardMatchesDatabase();
}

// An edit lands on the row as the database holds it: what an agent changed
// meanwhile in other fields stays, and the board shows both.
TEST_F(CardsOps, EditKeepsWhatAnotherWriterChanged) {
    // addStored queues no sync rows, so the rows counted after the edit are the edit's alone.
    addStored(thisWeek, {QStringLiteral("A")});
    execute(db(), QStringLiteral("UPDATE cards SET description = 'from the agent' WHERE id = 'A'"));
    // The payload includes the time of the write, so the clock is pinned to let the whole payload
    // be compared exactly.
    Clock::setSourceForTesting([] { return 1'750'000'000.0; });

    store->updateCard(QStringLiteral("A"), [](Card& card) { card.title = QStringLiteral("Renamed"); });

    const Card stored = storedCard(QStringLiteral("A"));
    EXPECT_EQ(stored.title, QStringLiteral("Renamed"));
    EXPECT_EQ(stored.description, QStringLiteral("from the agent"));
    // The agent's text reaches the board through the edit itself; no reload has been asked for.
    EXPECT_EQ(shownCard(QStringLiteral("A"))->description, QStringLiteral("from the agent"));
    const QList<SyncEventRecord> rows = syncRows(db());
    ASSERT_EQ(rows.size(), 1);
    // The queued payload is the whole card as stored after the edit, including the agent's
    // description, and not just the changed title.
    EXPECT_EQ(rows[0].payload, SyncPayloadCoder::encodeCardPayload(stored, 1'750'000'000.0));
    // The source is set through a static call and would outlast this test, so it is cleared here.
    Clock::setSourceForTesting({});
}

// An edit that leaves the row as stored writes nothing: the row keeps its
// time and no sync update is queued, also when the board shows an older
// copy than the row another writer left.
TEST_F(CardsOps, AnEditThatChangesNothingWritesNothing) {
    addStored(thisWeek, {QStringLiteral("A")});
    const QString a = QStringLiteral("A");
    // Read before the clock is pinned: a write under the pinned clock would stamp 1'750'000'000
    // and show up as a different time.
    const double written = storedUpdatedAt(a);
    Clock::setSourceForTesting([] { return 1'750'000'000.0; });
    // Each edit does run, but leaves the stored fields equal. Flipping isNew does change the Card,
    // yet that flag is not part of what counts as a change to the row.
    const struct {
        const char* name;
        BoardStore::CardEdit edit;
    } cases[] = {
        {"no field", [](Card&) {}},
        {"the same title", [](Card& card) { card.title = card.title; }},
        {"the same tags and due date", [](Card& card) { card.tags = QList<Tag>(card.tags); }},
        {"view flags only", [](Card& card) { card.isNew = !card.isNew; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->updateCard(a, c.edit);
        EXPECT_EQ(storedUpdatedAt(a), written);
        EXPECT_TRUE(syncRows(db()).isEmpty());
        EXPECT_FALSE(store->toast());
    }

    // Another writer's text the board has not taken in yet: an edit that
    // adds nothing to it leaves the row alone, and the board shows it.
    execute(db(), QStringLiteral("UPDATE cards SET description = 'from the agent' WHERE id = 'A'"));
    // Read again after the raw UPDATE, so the next check compares with the row as the agent left
    // it.
    const double agents = storedUpdatedAt(a);
    store->updateCard(a, [](Card&) {});
    EXPECT_EQ(storedUpdatedAt(a), agents);
    EXPECT_TRUE(syncRows(db()).isEmpty());
    EXPECT_EQ(shownCard(a)->description, QStringLiteral("from the agent"));

    // A real change is written and queued.
    store->updateCard(a, [](Card& card) { card.title = QStringLiteral("Renamed"); });
    // The pinned time appears now, which shows that the unchanged times above were not simply a
    // clock the store ignores.
    EXPECT_EQ(storedUpdatedAt(a), 1'750'000'000.0);
    EXPECT_EQ(syncRows(db()).size(), 1);
    Clock::setSourceForTesting({});
}

TEST_F(CardsOps, ToggleTwiceCompletesThenReopens) {
    addStored(thisWeek, {QStringLiteral("A")});
    store->toggleDone(QStringLiteral("A"));
    EXPECT_TRUE(storedCard(QStringLiteral("A")).isDone);
    EXPECT_TRUE(shownCard(QStringLiteral("A"))->isDone);
    store->toggleDone(QStringLiteral("A"));
    EXPECT_FALSE(storedCard(QStringLiteral("A")).isDone);
    // One event per toggle, in the order they happened.
    EXPECT_EQ(eventKinds(QStringLiteral("A")),
              (QStringList{QStringLiteral("completed"), QStringLiteral("reopened")}));

    // The board's checkbox decides: done shown as open becomes done, even
    // when an agent has already marked it done.
    execute(db(), QStringLiteral("UPDATE cards SET isDone = 1 WHERE id = 'A'"));
    // The board still shows A open after the second toggle, so the new state is done. Negating the
    // stored 1 would have reopened the card.
    store->toggleDone(QStringLiteral("A"));
    EXPECT_TRUE(storedCard(QStringLiteral("A")).isDone);
}

// An id the board does not know makes edit, toggle and delete silent no-ops. In particular the
// delete queues no row, and no event is recorded under the unknown id.
TEST_F(CardsOps, UnknownIdsChangeNothing) {
    addStored(thisWeek, {QStringLiteral("A")});
    store->updateCard(QStringLiteral("nope"), [](Card& card) { card.title = QStringLiteral("x"); });
    store->toggleDone(QStringLiteral("nope"));
    store->deleteCard(QStringLiteral("nope"));
    EXPECT_FALSE(store->toast());
    EXPECT_TRUE(syncRows(db()).isEmpty());
    EXPECT_TRUE(eventKinds(QStringLiteral("nope")).isEmpty());
    expectBoardMatchesDatabase();
}

TEST_F(CardsOps, DeletingTheSelectedCardClearsItAndRenumbers) {
    addStored(thisWeek, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    store->setSelectedCardId(QStringLiteral("B"));
    // Queues an unsent update, so that the deletion has a row to clear away.
    store->updateCard(QStringLiteral("B"), [](Card& card) { card.title = QStringLiteral("queued"); });
    ASSERT_EQ(syncRows(db()).size(), 1);

    store->deleteCard(QStringLiteral("B"));

    EXPECT_FALSE(store->selectedCardId());
    EXPECT_TRUE(store->selectedCardActivityCache().isEmpty());
    EXPECT_EQ(shownIds(thisWeek), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // C moves up from position 2 to 1. The single row expected below also shows that this
    // renumbering queues no update for C.
    EXPECT_EQ(shownCard(QStringLiteral("C"))->position, 1);
    EXPECT_FALSE(store->findCard(QStringLiteral("B")));
    // The unsent update is gone; the deletion is the card's one row.
    const QList<SyncEventRecord> rows = syncRows(db());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].operation, QStringLiteral("delete"));
    // A deletion is sent without a payload; the row's table and id are enough to name the card.
    EXPECT_FALSE(rows[0].payload);
    expectBoardMatchesDatabase();
}

// Each card operation whose write fails shows its toast, records no event,
// queues no row and leaves the board as the database holds it.
TEST_F(CardsOps, FailedWritesShowTheirToastAndChangeNothing) {
    // event and table name the kind of SQL statement that refuse blocks. run takes the fixture as
    // an argument, so its store and column ids are read when the case runs, after SetUp. cardId
    // stays empty for "add", because the store makes up that card's id and the test cannot look up
    // its events.
    struct Case {
        const char* name;
        QString event;
        QString table;
        std::function<void(CardsOps&)> run;
        QString toast;
        QString cardId;
    };
    const QList<Case> cases{
        {"add",
         QStringLiteral("INSERT"),
         QStringLiteral("cards"),
         [](CardsOps& t) { t.store->addCard(QStringLiteral("New"), t.thisWeek, CardSource::manual); },
         QStringLiteral("Couldn't save card: "),
         {}},
        {"update", QStringLiteral("UPDATE"), QStringLiteral("cards"),
         [](CardsOps& t) {
             t.store->updateCard(QStringLiteral("A"), [](Card& card) { card.title = QStringLiteral("x"); });
         },
         QStringLiteral("Couldn't update card: "), QStringLiteral("A")},
        {"toggle done", QStringLiteral("UPDATE"), QStringLiteral("cards"),
         [](CardsOps& t) { t.store->toggleDone(QStringLiteral("A")); },
         QStringLiteral("Couldn't update card: "), QStringLiteral("A")},
        {"delete", QStringLiteral("DELETE"), QStringLiteral("cards"),
         [](CardsOps& t) { t.store->deleteCard(QStringLiteral("A")); },
         QStringLiteral("Couldn't delete card: "), QStringLiteral("A")},
        // The card and its unsent rows go together: a refused clean-up keeps
        // the card too.
        {"delete's queue clean-up", QStringLiteral("DELETE"), QStringLiteral("sync_queue"),
         [](CardsOps& t) { t.store->deleteCard(QStringLiteral("A")); },
         QStringLiteral("Couldn't delete card: "), QStringLiteral("A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addStored(thisWeek, {QStringLiteral("A"), QStringLiteral("B")});
        // One unsent row of A, so the clean-up has something to delete.
        SyncEventRecord pending;
        pending.id = QStringLiteral("ROW");
        pending.tableName = QStringLiteral("cards");
        pending.rowId = QStringLiteral("A");
        pending.operation = QStringLiteral("update");
        db().insertSyncEvent(pending);
        // Blocked only after the cards and the queue row are in place; a refused INSERT on cards
        // would otherwise stop the setup itself.
        refuse(c.event, c.table);

        c.run(*this);

        // The toast is the operation's own prefix followed by the database's reason.
        EXPECT_EQ(toastText(), c.toast + kBlocked);
        EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
        // The one row is the planted one. It must survive a failed delete too, and the failed
        // operation must not add its own.
        EXPECT_EQ(syncRows(db()).size(), 1);
        if (!c.cardId.isEmpty()) {
            EXPECT_TRUE(eventKinds(c.cardId).isEmpty());
        }
        EXPECT_EQ(shownIds(thisWeek), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        expectBoardMatchesDatabase();
    }
}
