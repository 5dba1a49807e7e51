/*
 * Checks that a moved card shows in its new place at once while the database write waits for a
 * turn of the event loop, and that board and database agree afterwards. A test calls the store,
 * compares the shown state, then lets the waiting writes run and compares the stored rows, events
 * and sync rows. Changes made by raw SQL play another writer whose work the board has not loaded
 * yet. A write that fails must undo the shown move, raise a toast and lead to a reload. Accepting
 * a card from the Inbox follows the same path with a selection that comes later, and the arrow
 * keys change only the selection.
 */
#include "StoreOpsFixture.h"

#include <QSignalSpy>

using namespace vantle;
using namespace vantle::test;

namespace {


// Between a call to the store and letWritesRun() a test sees the state in which the board is
// already ahead of the database. Checks on stored rows belong after it.
class MovesOps : public StoreOps {
public:
    // Lets the queued move writes run in their own turn of the event loop.
    void letWritesRun() { spin(20); }
};

} // namespace

// Each case starts from the same board, makes one move and checks it twice: on screen before any
// write, and in the database after it.
TEST_F(MovesOps, MovesShowAtOnceAndAreStoredLater) {
    struct Case {
        const char* name;
        QString card;
        const char* target; // the column's title
        // Counted in the list as it was before the card is taken out. In A B C, moving the first
        // card to 2 puts it before C and gives B A C, moving it to 1 changes nothing, and 3 means
        // the end. Larger values such as 99 are cut to the end.
        qsizetype index;
        // Matters only for a move between columns: moves within a column leave no event even when
        // this is true.
        bool recordEvent;
        QStringList thisWeekAfter;
        QStringList targetAfter; // ignored for moves within This Week
        // Follows from the target column: a card entering Done is marked done, and one leaving it
        // is opened again.
        bool doneAfter;
        QStringList events;
        QString detail; // of the "moved" event
    };
    // This Week holds A B C, Done holds D (done).
    const QList<Case> cases{
        {"index past the end appends",
         A,
         "In Progress",
         99,
         true,
         {B, C},
         {A},
         false,
         {QStringLiteral("moved")},
         QStringLiteral("In Progress")},
        {"within a column, 2 to 0", C, "This Week", 0, true, {C, A, B}, {}, false, {}, {}},
        {"within a column, 0 to the end", A, "This Week", 3, false, {B, C, A}, {}, false, {}, {}},
        {"within a column, 0 before 2", A, "This Week", 2, true, {B, A, C}, {}, false, {}, {}},
        {"within a column, 0 before 1 stays", A, "This Week", 1, true, {A, B, C}, {}, false, {}, {}},
        {"into Done marks done",
         B,
         "Done",
         0,
         true,
         {A, C},
         {B, D},
         true,
         {QStringLiteral("moved")},
         QStringLiteral("Done")},
        {"out of Done reopens",
         D,
         "This Week",
         1,
         true,
         {A, D, B, C},
         {},
         false,
         {QStringLiteral("moved")},
         QStringLiteral("This Week")},
        {"without an event", A, "In Progress", 0, false, {B, C}, {A}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new board for every case, as the previous move has changed the order the next
        // one counts on.
        SetUp();
        addStored(thisWeek, {A, B, C});
        Card doneCard = makeCard(D, done);
        doneCard.isDone = true;
        // Written past the store, so the card with its done flag reaches the board only through
        // the reload that follows.
        db().insertCard(doneCard);
        reloadNow();
        const QStringList storedBefore = storedIds(thisWeek);
        const QString target = columnId(store->columns(), QString::fromLatin1(c.target));

        store->moveCard(c.card, target, c.index, c.recordEvent);

        EXPECT_EQ(shownIds(thisWeek), c.thisWeekAfter);
        if (target != thisWeek) {
            EXPECT_EQ(shownIds(target), c.targetAfter);
        }
        EXPECT_EQ(shownCard(c.card)->isDone, c.doneAfter);
        EXPECT_EQ(store->findCard(c.card)->columnId, target);
        // Both columns must be numbered from 0 without gaps, also the one the card left. For a
        // move within one column the two entries are the same and it is simply checked twice.
        for (const QString& column : {thisWeek, target}) {
            const QList<Card> cards = store->cardsByColumn().value(column);
            for (qsizetype i = 0; i < cards.size(); ++i) {
                EXPECT_EQ(cards[i].position, i);
                EXPECT_EQ(cards[i].columnId, column);
            }
        }
        // Nothing is written before the call has returned to the event loop.
        EXPECT_EQ(storedIds(thisWeek), storedBefore);

        letWritesRun();
        EXPECT_EQ(storedCard(c.card).isDone, c.doneAfter);
        EXPECT_EQ(eventKinds(c.card), c.events);
        // A failed EXPECT does not stop the test, so the events are compared again before the
        // first one is read. Otherwise an empty list would be accessed.
        if (!c.events.isEmpty() && c.events == eventKinds(c.card)) {
            EXPECT_EQ(db().fetchEvents(c.card).constFirst().detail, c.detail);
        }
        // A move that worked is silent; only a failure raises a toast.
        EXPECT_FALSE(store->toast());
        expectBoardMatchesDatabase();
    }
}

// The Inbox is no valid target, and an id the board doesn't know is ignored. Neither call may even
// announce a change, so the signal is counted along with events and sync rows.
TEST_F(MovesOps, MovesIntoTheInboxOrOfUnknownCardsDoNothing) {
    addStored(thisWeek, {A});
    QSignalSpy changes(store.get(), &BoardStore::cardsByColumnChanged);
    store->moveCard(A, inbox, 0, true);
    store->moveCard(QStringLiteral("nope"), inProgress, 0, true);
    letWritesRun();
    EXPECT_EQ(changes.size(), 0);
    EXPECT_TRUE(eventKinds(A).isEmpty());
    EXPECT_TRUE(syncRows(db()).isEmpty());
    expectBoardMatchesDatabase();
}

// All five calls come before any write has run. In Progress goes from A to B A, then to B when A
// leaves for Done, and back to B A, since index 5 is past the end. Writing them out of order or
// dropping one would leave a different order, a wrong done flag or fewer than three events.
TEST_F(MovesOps, QuickMovesAreAllStoredInOrder) {
    addStored(thisWeek, {A, B, C});
    store->moveCard(A, inProgress, 0, true);
    store->moveCard(B, inProgress, 0, true);
    store->moveCard(A, done, 0, true);
    store->moveCard(A, inProgress, 5, true);
    // A move to where the card already stands, as C is alone in its column by now. It must not
    // disturb the writes waiting before it.
    store->moveCard(C, thisWeek, 0, false);

    letWritesRun();
    EXPECT_EQ(storedIds(inProgress), (QStringList{B, A}));
    EXPECT_EQ(storedIds(thisWeek), (QStringList{C}));
    EXPECT_FALSE(storedCard(A).isDone);
    EXPECT_EQ(eventKinds(A),
              (QStringList{QStringLiteral("moved"), QStringLiteral("moved"), QStringLiteral("moved")}));
    expectBoardMatchesDatabase();
}

// An agent renames a card while the user drags it: the move writes only
// place and done flag, so the agent's title stays and reaches the board.
TEST_F(MovesOps, TitleAnAgentChangedSurvivesTheMove) {
    addStored(thisWeek, {A, B});
    // Changes the row behind the store's back. If the move wrote the whole card from memory, the
    // old title would overwrite this one.
    execute(db(),
            QStringLiteral("UPDATE cards SET title = 'Agent title', description = 'notes' WHERE id = 'A'"));
    ASSERT_EQ(shownCard(A)->title, QStringLiteral("Card A")); // the reload has not run yet

    store->moveCard(A, done, 0, true);
    letWritesRun();

    const Card stored = storedCard(A);
    EXPECT_EQ(stored.title, QStringLiteral("Agent title"));
    EXPECT_EQ(stored.description, QStringLiteral("notes"));
    EXPECT_EQ(stored.columnId, done);
    EXPECT_TRUE(stored.isDone);
    // The new title comes with a reload, which may land later than the write, so it is waited for.
    ASSERT_TRUE(
        waitUntil([&] { return shownCard(A) && shownCard(A)->title == QStringLiteral("Agent title"); }));
    EXPECT_EQ(store->findCard(A)->columnId, done);
    expectBoardMatchesDatabase();
}

// A card an agent put into the target column that the board has not loaded
// yet keeps its row and its place among the others.
TEST_F(MovesOps, CardTheBoardHasNotLoadedKeepsItsPlace) {
    addStored(thisWeek, {A});
    addStored(inProgress, {B, C});
    // The board still shows only two cards in this column. Numbering just those it knows would
    // give the moved card 0, B 1 and C 2, the same place this row has, so the write has to take
    // the unseen row into account.
    db().insertCard(makeCard(QStringLiteral("X"), inProgress, 2));

    store->moveCard(A, inProgress, 0, true);
    letWritesRun();

    EXPECT_EQ(storedIds(inProgress), (QStringList{A, B, C, QStringLiteral("X")}));
    ASSERT_TRUE(waitUntil([&] { return shownIds(inProgress).size() == 4; }));
    expectBoardMatchesDatabase();
}

// The rows of a move are queued once it is stored, with the cards as the
// database holds them; a move that fails queues none.
TEST_F(MovesOps, SyncRowsFollowOnlyAStoredMove) {
    // The title of the second card is changed in the database only, so finding it in the payload
    // shows that the payload was read from there and not from the board.
    addStored(thisWeek, {A, B});
    execute(db(), QStringLiteral("UPDATE cards SET title = 'Agent title' WHERE id = 'B'"));
    store->moveCard(A, inProgress, 0, true);
    EXPECT_TRUE(syncRows(db()).isEmpty());
    letWritesRun();

    const QList<SyncEventRecord> rows = syncRows(db());
    // One row for each card whose place changed: B moved up from 1 to 0 when the first card left,
    // and the moved card has a new column.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].rowId, B); // the source column first
    EXPECT_EQ(rows[1].rowId, A);
    for (const SyncEventRecord& row : rows)
        EXPECT_EQ(row.operation, QStringLiteral("update"));
    EXPECT_TRUE(rows[0].payload->contains(QStringLiteral("Agent title")));

    // From here on updates of cards fail, so the second move can't be stored and the count stays
    // at the two rows of the first.
    refuse(QStringLiteral("UPDATE"), QStringLiteral("cards"));
    store->moveCard(A, thisWeek, 0, true);
    letWritesRun();
    EXPECT_EQ(syncRows(db()).size(), 2);
}

// Breaks the database in three ways after the board has loaded, so the store accepts the move and
// finds the trouble only when it writes.
TEST_F(MovesOps, FailedMoveIsUndoneShownAndReloaded) {
    struct Case {
        const char* name;
        std::function<void(MovesOps&)> breakIt;
        QString description;
    };
    const QList<Case> cases{
        {"refused write", [](MovesOps& t) { t.refuse(QStringLiteral("UPDATE"), QStringLiteral("cards")); },
         kBlocked},
        {"card deleted by another writer",
         [](MovesOps& t) { execute(t.db(), QStringLiteral("DELETE FROM cards WHERE id = 'A'")); },
         QStringLiteral("Card not found")},
        {"target column deleted by another writer",
         [](MovesOps& t) {
             // The column is empty, so deleting it succeeds. The error comes later, when the move
             // writes a reference to a column that is gone.
             execute(t.db(), QStringLiteral("DELETE FROM columns WHERE title = 'In Progress'"));
         },
         QStringLiteral("SQLite error 787: FOREIGN KEY constraint failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addStored(thisWeek, {A, B});
        c.breakIt(*this);
        QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);

        store->moveCard(A, inProgress, 0, true);
        // The move shows even though its write is bound to fail, because nothing is checked
        // against the database before the event loop turns.
        ASSERT_EQ(shownIds(inProgress), QStringList{A});
        letWritesRun();

        EXPECT_EQ(toastText(), QStringLiteral("Couldn't move card: ") + c.description);
        EXPECT_TRUE(eventKinds(A).isEmpty());
        EXPECT_TRUE(syncRows(db()).isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !reloads.isEmpty(); }));
        // The board ends with what the database holds, not with what it showed before. After the
        // second case that means the deleted card is gone from the board too.
        expectBoardMatchesDatabase();
    }
}

TEST_F(MovesOps, FailedMoveRestoresBothColumns) {
    addStored(thisWeek, {A, B});
    refuse(QStringLiteral("UPDATE"), QStringLiteral("cards"));
    store->moveCard(A, inProgress, 0, true);
    // Runs the waiting write inside the call. The checks below come before the event loop can
    // deliver a reload, so they see the undo itself.
    store->finishPendingMoves();
    EXPECT_EQ(shownIds(thisWeek), (QStringList{A, B}));
    EXPECT_TRUE(shownIds(inProgress).isEmpty());
    EXPECT_EQ(store->findCard(A)->columnId, thisWeek);
    // The second card had moved up to 0 when the first one left, so the undo has to restore places
    // as well as columns.
    EXPECT_EQ(shownCard(B)->position, 1);
}

TEST_F(MovesOps, MoveStillWaitingIsStoredWhenTheStoreGoes) {
    addStored(thisWeek, {A});
    // Keeps the database open after the store is gone, so the row can still be read.
    std::shared_ptr<DatabaseManager> database = store->sharedDb();
    store->moveCard(A, inProgress, 0, true);
    // No turn of the event loop lies between the move and this line, so the store has to write
    // what is waiting as it is destroyed.
    store.reset();
    EXPECT_EQ(database->fetchCard(A)->columnId, inProgress);
}

// An accepted card goes to the top of This Week and turns into an ordinary one: its source becomes
// manual and its confidence is removed. Its event is "accepted" and not "moved".
TEST_F(MovesOps, AcceptanceTakesTheCardOnToTheBoard) {
    Card card = makeCard(A, inbox);
    card.source = CardSource::granola;
    card.confidence = 0.7;
    card.isNew = true;
    ASSERT_TRUE(store->addCard(card));
    addStored(thisWeek, {B});
    bool springDuringMove = false;
    // The flag is raised only while the change is being announced, so it has to be read inside the
    // signal. After acceptCard() has returned it is already down.
    QObject::connect(store.get(), &BoardStore::cardsByColumnChanged, store.get(),
                     [&] { springDuringMove = store->isApplyingSpringChange(); });

    store->acceptCard(A);

    EXPECT_EQ(shownIds(thisWeek), (QStringList{A, B}));
    EXPECT_EQ(store->acceptCelebration(), (BoardStore::AcceptCelebration{thisWeek, 1}));
    EXPECT_TRUE(springDuringMove);
    EXPECT_FALSE(store->isApplyingSpringChange());
    // Selection and title focus come after a delay, so nothing is selected yet. The wait further
    // down sees both arrive.
    EXPECT_FALSE(store->selectedCardId());
    letWritesRun();
    const Card stored = storedCard(A);
    EXPECT_EQ(stored.columnId, thisWeek);
    EXPECT_EQ(stored.position, 0);
    EXPECT_EQ(stored.source, CardSource::manual);
    EXPECT_FALSE(stored.confidence);
    EXPECT_EQ(eventKinds(A), (QStringList{QStringLiteral("created"), QStringLiteral("accepted")}));

    ASSERT_TRUE(waitUntil([&] { return store->pendingTitleFocusCardId() == A; }, 2000));
    EXPECT_EQ(store->selectedCardId(), A);
    expectBoardMatchesDatabase();
}

TEST_F(MovesOps, AcceptanceWithReducedMotionHasNoCelebration) {
    reduceMotion = true;
    Card card = makeCard(A, inbox);
    card.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(card));
    bool springSeen = false;
    // Collects over all signals, so a single one sent with the flag raised is enough to fail the
    // test.
    QObject::connect(store.get(), &BoardStore::cardsByColumnChanged, store.get(),
                     [&] { springSeen = springSeen || store->isApplyingSpringChange(); });
    store->acceptCard(A);
    // Reduced motion leaves out the celebration and the spring, not the move.
    EXPECT_EQ(shownIds(thisWeek), QStringList{A});
    EXPECT_FALSE(store->acceptCelebration());
    EXPECT_FALSE(springSeen);
}

TEST_F(MovesOps, AcceptanceDoesNothingOutsideTheInboxOrWithoutAStandardColumn) {
    addStored(thisWeek, {A});
    // The card is already in This Week, so there is nothing to accept and no event is written.
    store->acceptCard(A);
    letWritesRun();
    EXPECT_TRUE(eventKinds(A).isEmpty());

    Card card = makeCard(B, inbox);
    card.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(card));
    // Leaves no column of the standard type, and so no target for an accepted card. The reload is
    // needed for the store to see it.
    execute(db(), QStringLiteral("UPDATE columns SET type = 'review' WHERE type = 'standard'"));
    reloadNow();
    store->acceptCard(B);
    letWritesRun();
    // The card stays where it was, with only the event of its creation, and nothing is celebrated.
    EXPECT_EQ(store->findCard(B)->columnId, inbox);
    EXPECT_EQ(eventKinds(B), QStringList{QStringLiteral("created")});
    EXPECT_FALSE(store->acceptCelebration());
}

TEST_F(MovesOps, CardDeletedRightAfterAcceptanceIsNotSelected) {
    Card card = makeCard(A, inbox);
    card.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(card));
    store->acceptCard(A);
    store->deleteCard(A);
    // Waits 150 longer than the delay, so a selection still due for the deleted card would have
    // happened by the time it is checked.
    spin(BoardStore::titleFocusDelayMs + 150);
    EXPECT_FALSE(store->selectedCardId());
    EXPECT_FALSE(store->pendingTitleFocusCardId());
    // The deletion overtakes the acceptance, and that must not be reported to the user as a failed
    // move.
    EXPECT_FALSE(store->toast());
    EXPECT_FALSE(db().fetchCard(A));
}

// Walks the selection through a column of four and a column of two, with empty columns on either
// side.
TEST_F(MovesOps, SelectionFollowsTheArrowKeys) {
    addStored(thisWeek, {A, B, C, D});
    addStored(inProgress, {QStringLiteral("P1"), QStringLiteral("P2")});

    store->selectCard(A);
    store->selectPreviousCard();
    // The ends don't wrap round: going up from the first card, like going down from the last,
    // keeps the selection.
    EXPECT_EQ(store->selectedCardId(), A);
    store->selectNextCard();
    EXPECT_EQ(store->selectedCardId(), B);
    store->selectCard(D);
    store->selectNextCard();
    EXPECT_EQ(store->selectedCardId(), D);
    // From the fourth card into a column of two: its second card.
    store->selectCardInAdjacentColumn(true);
    // The row is cut to the length of the column: row 3, counted from 0, doesn't exist among two
    // cards, so row 1 is taken.
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("P2"));
    // Done is empty: nothing.
    store->selectCardInAdjacentColumn(true);
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("P2"));
    store->selectCardInAdjacentColumn(false);
    // Going back starts from the row now selected, 1, and leads to B. The fourth row the selection
    // came from is not remembered.
    EXPECT_EQ(store->selectedCardId(), B);
    // The Inbox is empty too.
    store->selectCardInAdjacentColumn(false);
    EXPECT_EQ(store->selectedCardId(), B);
    // Selecting the selected card clears the selection.
    store->selectCard(B);
    EXPECT_FALSE(store->selectedCardId());
    store->selectNextCard();
    // With nothing selected the arrow key has no starting point and selects nothing.
    EXPECT_FALSE(store->selectedCardId());
}
