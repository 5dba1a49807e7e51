/*
 * Drives the store's column operations: opening the composer on a column, adding, renaming,
 * deleting and reordering. The board starts with Inbox, This Week, In Progress and Done at
 * positions 0 to 3, and each test compares the order shown, the order stored and the sync rows
 * queued. Raw SQL changes reach the store's columns only after reloadNow, so tests choose whether
 * the board knows about them. The table tests call SetUp for each case and look up column ids
 * afterwards.
 */
#include "StoreOpsFixture.h"

using namespace vantle;
using namespace vantle::test;

namespace {

// Reduces columns and sync rows to lists of strings, so that one comparison covers content, count
// and order, and a failure prints both sides.
class ColumnsOps : public StoreOps {
public:
    // Column titles in position order, as shown and as stored.
    QStringList shownOrder() const {
        // Sorts a copy, since the store's list need not be in position order. The stable sort
        // leaves columns with equal positions in list order, which the gap test below relies on.
        QList<Column> columns = store->columns();
        std::stable_sort(columns.begin(), columns.end(),
                         [](const Column& a, const Column& b) { return a.position < b.position; });
        QStringList titles;
        for (const Column& column : columns)
            titles << column.title;
        return titles;
    }
    // Keeps the order fetchColumns returns, so the database's own ordering is checked as well.
    QStringList storedOrder() {
        QStringList titles;
        for (const Column& column : db().fetchColumns())
            titles << column.title;
        return titles;
    }

    // Plants a column update that has not been sent yet. A deletion has to clear it, while a
    // refused or failed operation has to leave it in place.
    void queueUnsentColumnRow(const QString& columnId) {
        SyncEventRecord row;
        row.id = QStringLiteral("UNSENT-") + columnId;
        row.tableName = QStringLiteral("columns");
        row.rowId = columnId;
        row.operation = QStringLiteral("update");
        db().insertSyncEvent(row);
    }

    // Gives table/operation/row id, so renaming a column reads "columns/update/" and its id.
    QStringList rowSummary() {
        QStringList summary;
        for (const SyncEventRecord& row : syncRows(db()))
            summary << row.tableName + QLatin1Char('/') + row.operation + QLatin1Char('/') + row.rowId;
        return summary;
    }
};


} // namespace

TEST_F(ColumnsOps, ComposerOpensOnTheFirstStandardColumn) {
    store->openComposer();
    EXPECT_EQ(store->pendingSection(), AppSection::board);
    // The Inbox comes first on the board but is not a standard column, so This Week is chosen.
    EXPECT_EQ(store->pendingComposerColumnId(), thisWeek);

    // Cleared so that the last check can tell whether the second openComposer set a column.
    store->setPendingComposerColumnId(std::nullopt);
    // Retypes every standard column, leaving the composer no column to open on; the reload makes
    // the store see it.
    execute(db(), QStringLiteral("UPDATE columns SET type = 'review' WHERE type = 'standard'"));
    reloadNow();
    store->openComposer();
    EXPECT_EQ(toastText(), QStringLiteral("Add a column first"));
    EXPECT_FALSE(store->pendingComposerColumnId());
}

TEST_F(ColumnsOps, NewColumnGoesAfterDoneAndCanOnlyMoveLeft) {
    store->addColumn(QStringLiteral("Later"));
    const Column added = store->columns().last();
    // Done holds position 3, so the new column lands to its right. From there the only move is
    // left, which puts it before Done.
    EXPECT_EQ(added.position, 4);
    EXPECT_EQ(added.type, ColumnType::standard);
    EXPECT_TRUE(store->cardsByColumn().contains(added.id));
    EXPECT_FALSE(store->canMoveColumn(added.id, 1));
    EXPECT_TRUE(store->canMoveColumn(added.id, -1));
    // Appending leaves the other columns' positions alone, so the insert is the only row.
    EXPECT_EQ(rowSummary(), QStringList{QStringLiteral("columns/insert/") + added.id});

    store->moveColumn(added.id, -1);
    EXPECT_EQ(shownOrder(), (QStringList{"Inbox", "This Week", "In Progress", "Later", "Done"}));
    EXPECT_EQ(storedOrder(), shownOrder());
    expectBoardMatchesDatabase();
}

TEST_F(ColumnsOps, DeletedColumnLeavesAGapThatTheNextColumnFills) {
    store->deleteColumn(thisWeek);
    QList<qint64> positions;
    for (const Column& column : store->columns())
        positions << column.position;
    EXPECT_EQ(positions, (QList<qint64>{0, 2, 3}));
    store->addColumn(QStringLiteral("Later"));
    // The position is the number of columns left, 3, not the highest position plus one, which
    // would be 4. It ties with Done, and the new column still sorts last because it comes later in
    // the list.
    EXPECT_EQ(store->columns().last().position, 3);
    EXPECT_EQ(shownOrder().last(), QStringLiteral("Later"));
}

// Renaming is open to the Inbox and Done as well, although neither can be moved or deleted. The
// unknown id queues no row.
TEST_F(ColumnsOps, RenameAnyColumnButNotAnUnknownOne) {
    store->renameColumn(inbox, QStringLiteral("Suggestions"));
    store->renameColumn(done, QStringLiteral("Shipped"));
    store->renameColumn(QStringLiteral("nope"), QStringLiteral("x"));
    EXPECT_EQ(storedOrder(), (QStringList{"Suggestions", "This Week", "In Progress", "Shipped"}));
    EXPECT_EQ(rowSummary(), (QStringList{QStringLiteral("columns/update/") + inbox,
                                         QStringLiteral("columns/update/") + done}));
    expectBoardMatchesDatabase();
}

// Every card the database holds in the deleted column goes to the end of
// the Inbox, also one the board has not loaded yet.
TEST_F(ColumnsOps, DeletedColumnsCardsGoToTheEndOfTheInbox) {
    Card waiting = makeCard(QStringLiteral("I"), inbox);
    // The Inbox takes only Granola cards, so without this source the setup would fail.
    waiting.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(waiting));
    addStored(thisWeek, {A, B});
    queueUnsentColumnRow(thisWeek);
    // An agent adds C and removes B; the board has not reloaded yet.
    db().insertCard(makeCard(C, thisWeek, 2));
    execute(db(), QStringLiteral("DELETE FROM cards WHERE id = 'B'"));
    ASSERT_EQ(shownIds(thisWeek), (QStringList{A, B}));

    store->deleteColumn(thisWeek);

    EXPECT_FALSE(store->toast());
    // The deletion goes by the database's cards, not the board's: C moves although the board never
    // showed it, and B, still shown, is not brought back.
    EXPECT_EQ(storedIds(inbox), (QStringList{QStringLiteral("I"), A, C}));
    EXPECT_EQ(shownIds(inbox), (QStringList{QStringLiteral("I"), A, C}));
    EXPECT_EQ(storedCard(C).position, 2);
    EXPECT_FALSE(store->findCard(B));
    EXPECT_FALSE(store->cardsByColumn().contains(thisWeek));
    EXPECT_EQ(storedOrder(), (QStringList{"Inbox", "In Progress", "Done"}));
    // The unsent column row is gone; the moved cards and the deletion are queued.
    EXPECT_EQ(rowSummary(),
              (QStringList{QStringLiteral("cards/insert/I"), QStringLiteral("cards/update/A"),
                           QStringLiteral("cards/update/C"), QStringLiteral("columns/delete/") + thisWeek}));
    expectBoardMatchesDatabase();
}

TEST_F(ColumnsOps, ColumnsThatStayAndColumnsWithoutAnInbox) {
    struct Case {
        const char* name;
        // Runs after SetUp, so it sees the current board and can change it before naming the
        // column.
        std::function<QString(ColumnsOps&)> prepare; // returns the column to delete
        QStringList columnsAfter;
        QString toast;
    };
    const QList<Case> cases{
        {"the Inbox",
         [](ColumnsOps& t) { return t.inbox; },
         {"Inbox", "This Week", "In Progress", "Done"},
         {}},
        {"Done", [](ColumnsOps& t) { return t.done; }, {"Inbox", "This Week", "In Progress", "Done"}, {}},
        {"an unknown id",
         [](ColumnsOps&) { return QStringLiteral("nope"); },
         {"Inbox", "This Week", "In Progress", "Done"},
         {}},
        {"no Inbox, cards only the database knows",
         [](ColumnsOps& t) {
             execute(t.db(),
                     QStringLiteral("UPDATE columns SET type = 'standard' WHERE type = 'identified'"));
             t.reloadNow();
             // Inserted after the reload, so the board takes the column for empty. The deletion
             // must still find the card in the database and refuse, as there is no Inbox to move
             // it to.
             t.db().insertCard(makeCard(A, t.thisWeek));
             return t.thisWeek;
         },
         {"Inbox", "This Week", "In Progress", "Done"},
         QStringLiteral("Couldn't delete column: No Inbox column")},
        {"no Inbox, empty column",
         [](ColumnsOps& t) {
             execute(t.db(),
                     QStringLiteral("UPDATE columns SET type = 'standard' WHERE type = 'identified'"));
             t.reloadNow();
             // Without cards there is nothing to move, so a missing Inbox does not stand in the
             // way.
             return t.thisWeek;
         },
         {"Inbox", "In Progress", "Done"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString id = c.prepare(*this);
        queueUnsentColumnRow(id);

        store->deleteColumn(id);

        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(storedOrder(), c.columnsAfter);
        // Tells from the case whether a deletion is queued. The unknown id counts as deleted: its
        // planted update is cleared and a delete row takes its place. For the Inbox, Done and the
        // refused case the planted update must remain.
        const bool deleted = c.toast.isEmpty() && !QStringList{inbox, done}.contains(id);
        EXPECT_EQ(rowSummary(), deleted ? QStringList{QStringLiteral("columns/delete/") + id}
                                        : QStringList{QStringLiteral("columns/update/") + id});
        // One case inserted a card behind the board's back, so the board has to catch up before it
        // is compared.
        reloadNow();
        expectBoardMatchesDatabase();
    }
}

TEST_F(ColumnsOps, FailedColumnWritesShowTheirToastAndChangeNothing) {
    // Deleting a column has three steps that can fail: moving the cards, removing the column row
    // and clearing its unsent rows. Each gets a case, and the first has a toast of its own.
    struct Case {
        const char* name;
        QString event;
        QString table;
        std::function<void(ColumnsOps&)> run;
        QString toast;
    };
    const QList<Case> cases{
        {"add", QStringLiteral("INSERT"), QStringLiteral("columns"),
         [](ColumnsOps& t) { t.store->addColumn(QStringLiteral("Later")); },
         QStringLiteral("Couldn't add column: ")},
        {"rename", QStringLiteral("UPDATE"), QStringLiteral("columns"),
         [](ColumnsOps& t) { t.store->renameColumn(t.thisWeek, QStringLiteral("Now")); },
         QStringLiteral("Couldn't rename column: ")},
        {"reorder", QStringLiteral("UPDATE"), QStringLiteral("columns"),
         [](ColumnsOps& t) { t.store->moveColumn(t.thisWeek, 1); },
         QStringLiteral("Couldn't reorder columns: ")},
        {"delete: moving the cards", QStringLiteral("UPDATE"), QStringLiteral("cards"),
         [](ColumnsOps& t) { t.store->deleteColumn(t.thisWeek); },
         QStringLiteral("Couldn't move cards to Inbox: ")},
        {"delete: the column row", QStringLiteral("DELETE"), QStringLiteral("columns"),
         [](ColumnsOps& t) { t.store->deleteColumn(t.thisWeek); },
         QStringLiteral("Couldn't delete column: ")},
        {"delete: the queue clean-up", QStringLiteral("DELETE"), QStringLiteral("sync_queue"),
         [](ColumnsOps& t) { t.store->deleteColumn(t.thisWeek); },
         QStringLiteral("Couldn't delete column: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        addStored(thisWeek, {A, B});
        // Gives the queue clean-up a row to delete, without which its refusal would never be met.
        queueUnsentColumnRow(thisWeek);
        refuse(c.event, c.table);

        c.run(*this);

        EXPECT_EQ(toastText(), c.toast + kBlocked);
        // When the column row or the clean-up is refused, the cards' move to the Inbox must be
        // undone too, so A and B are still in This Week.
        EXPECT_EQ(storedIds(thisWeek), (QStringList{A, B}));
        EXPECT_EQ(storedOrder(), (QStringList{"Inbox", "This Week", "In Progress", "Done"}));
        EXPECT_EQ(syncRows(db()).size(), 1);
        expectBoardMatchesDatabase();
    }
}

// Which moves the column header offers and where they take the column.
TEST_F(ColumnsOps, ReorderGuards) {
    // canMove is what the header may offer. moveColumn is called even when it is false, because
    // the move must hold to the same limits by itself.
    struct Case {
        const char* name;
        QString title;
        int offset;
        bool canMove;
        QStringList orderAfter;
    };
    const QStringList unchanged{"Inbox", "This Week", "In Progress", "Done"};
    const QList<Case> cases{
        {"first standard column left", "This Week", -1, false, unchanged},
        {"last column before Done right", "In Progress", 1, false, unchanged},
        {"This Week right", "This Week", 1, true, {"Inbox", "In Progress", "This Week", "Done"}},
        {"In Progress left", "In Progress", -1, true, {"Inbox", "In Progress", "This Week", "Done"}},
        {"Inbox right", "Inbox", 1, false, unchanged},
        {"Done left", "Done", -1, false, unchanged},
        {"offset 0", "This Week", 0, false, unchanged},
        {"far right is clamped before Done",
         "This Week",
         7,
         true,
         {"Inbox", "In Progress", "This Week", "Done"}},
    };
    // With offset 7, This Week at position 1 would go to 8; it stops at 2, the last place before
    // Done, and so ends where offset 1 takes it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString id = columnId(store->columns(), c.title);
        EXPECT_EQ(store->canMoveColumn(id, c.offset), c.canMove);
        store->moveColumn(id, c.offset);
        EXPECT_EQ(shownOrder(), c.orderAfter);
        EXPECT_EQ(storedOrder(), c.orderAfter);
        // A swap changes two positions, 1 to 2 and 2 to 1, and queues just those two columns.
        EXPECT_EQ(syncRows(db()).size(), c.orderAfter == unchanged ? 0 : 2);
        EXPECT_FALSE(store->toast());
    }
}

TEST_F(ColumnsOps, ReorderRenumbersEveryColumnAndQueuesOnlyTheChangedOnes) {
    // This Week and In Progress share position 5, so exchanging their positions would change
    // nothing. The move has to number the columns anew.
    execute(db(), QStringLiteral(
                      "UPDATE columns SET position = CASE title WHEN 'Inbox' THEN 0 WHEN 'This Week' THEN 5 "
                      "WHEN 'In Progress' THEN 5 ELSE 9 END"));
    reloadNow();
    bool spring = false;
    // The flag is read inside the signal because it describes the change being applied; after
    // moveColumn returns it may no longer be set.
    QObject::connect(store.get(), &BoardStore::columnsChanged, store.get(),
                     [&] { spring = store->isApplyingSpringChange(); });

    store->moveColumn(thisWeek, 1);

    EXPECT_EQ(storedOrder(), (QStringList{"Inbox", "In Progress", "This Week", "Done"}));
    QList<qint64> positions;
    for (const Column& column : db().fetchColumns())
        positions << column.position;
    EXPECT_EQ(positions, (QList<qint64>{0, 1, 2, 3}));
    // The Inbox kept position 0.
    EXPECT_EQ(rowSummary(), (QStringList{QStringLiteral("columns/update/") + inProgress,
                                         QStringLiteral("columns/update/") + thisWeek,
                                         QStringLiteral("columns/update/") + done}));
    EXPECT_TRUE(spring);
    expectBoardMatchesDatabase();
}

TEST_F(ColumnsOps, MoveColumnOfTheSelectedCard) {
    addStored(thisWeek, {A});
    Card suggestion = makeCard(B, inbox);
    suggestion.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(suggestion));
    const QStringList unchanged{"Inbox", "This Week", "In Progress", "Done"};

    // Nothing is selected yet, so there is no column to move. The next two attempts fail on the
    // column instead: the Inbox never moves, and This Week is already the leftmost movable one.
    store->moveSelectedCardColumn(1);
    EXPECT_EQ(storedOrder(), unchanged);
    store->selectCard(B);
    store->moveSelectedCardColumn(1);
    EXPECT_EQ(storedOrder(), unchanged);
    store->selectCard(A);
    store->moveSelectedCardColumn(-1);
    EXPECT_EQ(storedOrder(), unchanged);
    store->moveSelectedCardColumn(1);
    EXPECT_EQ(storedOrder(), (QStringList{"Inbox", "In Progress", "This Week", "Done"}));
}
