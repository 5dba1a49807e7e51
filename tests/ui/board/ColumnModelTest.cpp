// A column's rules against a real store: composer, title, menu, requests,
// celebration, and where dropped cards land.
#include "store/StoreOpsFixture.h"

#include "ui/board/AddColumnModel.h"
#include "ui/board/CardDragPayload.h"
#include "ui/board/ColumnModel.h"
#include "ui/agents/ComposerDrafts.h"

#include "platform/AppPaths.h"

#include <QFile>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// Drives ColumnModel objects against the fixture's real store and checks what they report and what
// the store then holds. A case builds its models with model(), acts on them as the view would, and
// reads the result back through columnNamed(), titles() or the fixture's shownIds(). Words being
// typed live outside the models, in the shared ComposerDrafts::fields(), so a new model can find
// what an earlier one left there. For that reason SetUp must empty those drafts before each case,
// after the base fixture is up.
class ColumnModelTest : public StoreOps {
public:
    void SetUp() override {
        StoreOps::SetUp();
        // Titles one case left typed are no other case's.
        ComposerDrafts& fields = ComposerDrafts::fields();
        // keys() hands back a list of its own, so the loop can empty drafts while it walks them.
        for (const QString& key : fields.drafts().keys())
            fields.setDraft(key, {});
    }
    // Reads the column afresh from the store at each call, so a check made after a rename sees the
    // stored title. ADD_FAILURE marks the case failed without stopping it, and the caller goes on
    // with a default Column.
    Column columnNamed(const QString& id) {
        for (const Column& c : store->columns()) {
            if (c.id == id)
                return c;
        }
        ADD_FAILURE() << "no column";
        return {};
    }
    // Two calls for one id give two separate models, which is how the later cases imitate a
    // restart.
    ColumnModel model(const QString& id) { return ColumnModel(*store, columnNamed(id)); }
    // Titles in the store's order for that column. value() gives an empty list when the column has
    // no entry, so a column without cards needs no special case.
    QStringList titles(const QString& column) {
        QStringList out;
        for (const Card& card : store->cardsByColumn().value(column))
            out << card.title;
        return out;
    }
};

} // namespace

// Three kinds of column are told apart here: the Inbox allows neither editing, buttons nor drops,
// Done takes cards but has a fixed title and no menu, and a standard column allows all of it.
TEST_F(ColumnModelTest, KindsDecideTitleMenuButtonsAndEmptyText) {
    const ColumnModel inboxModel = model(inbox);
    EXPECT_FALSE(inboxModel.canEditTitle());
    EXPECT_FALSE(inboxModel.hasMenuItems());
    EXPECT_FALSE(inboxModel.hasAddButtons());
    EXPECT_FALSE(inboxModel.showsFootButton());
    EXPECT_EQ(inboxModel.emptyText(), QStringLiteral("Hit \"Get tasks\" to scan meetings"));
    EXPECT_FALSE(inboxModel.drop().acceptsDrops());

    const ColumnModel doneModel = model(done);
    EXPECT_FALSE(doneModel.canEditTitle());
    EXPECT_FALSE(doneModel.hasMenuItems());
    EXPECT_TRUE(doneModel.hasAddButtons());
    EXPECT_EQ(doneModel.emptyText(), QStringLiteral("No cards yet"));
    EXPECT_TRUE(doneModel.drop().acceptsDrops());

    const ColumnModel standard = model(thisWeek);
    EXPECT_TRUE(standard.canEditTitle());
    EXPECT_TRUE(standard.hasMenuItems());
    EXPECT_EQ(standard.cardCount(), 0);
    EXPECT_TRUE(standard.showsEmptyState());
}

// Submitting has two outcomes that depend on the trimmed title: with text left it adds a card,
// empties the field and keeps the composer open for the next one; with nothing left it closes the
// composer and adds no card.
TEST_F(ColumnModelTest, ComposerAddsTrimmedTitlesAndStaysOpenUntilAnEmptyReturn) {
    ColumnModel column = model(thisWeek);
    column.showComposer();
    EXPECT_TRUE(column.isAddingCard());
    EXPECT_FALSE(column.showsEmptyState()); // the composer replaces the empty line
    EXPECT_FALSE(column.showsFootButton());
    // The focus request is a counter, compared with its value before the submit. The composer
    // stays open afterwards, so only a changed number can tell that the keys are wanted again.
    const int focus = column.composerFocusRequest();

    column.setNewCardTitle(QStringLiteral("  Buy  "));
    EXPECT_TRUE(column.canSubmitNewCard());
    column.submitNewCard();
    EXPECT_EQ(titles(thisWeek), QStringList{"Buy"});
    EXPECT_TRUE(column.isAddingCard());
    EXPECT_TRUE(column.newCardTitle().isEmpty());
    EXPECT_EQ(column.composerFocusRequest(), focus + 1);

    // Spaces and a tab trim to nothing. submitNewCard() is called although canSubmitNewCard() is
    // false, because a Return on a blank field is what closes the composer.
    column.setNewCardTitle(QStringLiteral(" \t "));
    EXPECT_FALSE(column.canSubmitNewCard());
    column.submitNewCard();
    EXPECT_FALSE(column.isAddingCard());
    EXPECT_EQ(titles(thisWeek), QStringList{"Buy"});

    // Opening an open composer empties it again.
    column.showComposer();
    column.setNewCardTitle(QStringLiteral("draft"));
    column.showComposer();
    EXPECT_TRUE(column.newCardTitle().isEmpty());
    column.cancelComposer();
    EXPECT_FALSE(column.isAddingCard());
}

TEST_F(ColumnModelTest, TitleCommitTrimsAndIgnoresBlankTitles) {
    ColumnModel column = model(thisWeek);
    column.beginTitleEditing();
    EXPECT_TRUE(column.isEditingTitle());
    EXPECT_EQ(column.titleDraft(), QStringLiteral("This Week"));
    // Three spaces trim to nothing, so the commit ends the editing but leaves "This Week" in the
    // store.
    column.setTitleDraft(QStringLiteral("   "));
    column.commitTitle();
    EXPECT_FALSE(column.isEditingTitle());
    EXPECT_EQ(columnNamed(thisWeek).title, QStringLiteral("This Week"));

    column.beginTitleEditing();
    // "  Later " is stored as "Later": the trimming happens on commit, before the store is
    // written.
    column.setTitleDraft(QStringLiteral("  Later "));
    column.commitTitle();
    EXPECT_EQ(columnNamed(thisWeek).title, QStringLiteral("Later"));

    // Escape: nothing is written.
    column.setColumn(columnNamed(thisWeek));
    column.beginTitleEditing();
    column.setTitleDraft(QStringLiteral("Other"));
    column.cancelTitleEditing();
    EXPECT_EQ(columnNamed(thisWeek).title, QStringLiteral("Later"));

    // Done's title is fixed, so beginTitleEditing() has no effect and the model never enters
    // editing.
    ColumnModel doneColumn = model(done);
    doneColumn.beginTitleEditing();
    EXPECT_FALSE(doneColumn.isEditingTitle());
}

// requestDelete() only leaves a ConfirmRequest in the store. The deletion itself is the request's
// action, which the case runs by hand in place of the person confirming.
TEST_F(ColumnModelTest, DeleteAsksFirstAndMovesCardsToTheInbox) {
    // Renamed before the model is made, so the question has to quote the column's present title,
    // "Later", and not the one it began with.
    store->renameColumn(thisWeek, QStringLiteral("Later"));
    addStored(thisWeek, {"K1"});
    ColumnModel column = model(thisWeek);
    column.requestDelete();
    // An ASSERT, because the next line dereferences the request.
    ASSERT_TRUE(store->confirmRequest());
    const ConfirmRequest request = *store->confirmRequest();
    EXPECT_EQ(request.title, QStringLiteral("Delete \u201CLater\u201D?"));
    EXPECT_EQ(request.message, QStringLiteral("Cards in this column will move to Inbox."));
    EXPECT_EQ(request.confirmLabel, QStringLiteral("Delete"));
    EXPECT_TRUE(request.isDestructive);
    // Nothing is deleted until confirmed.
    EXPECT_EQ(store->columns().size(), 4);
    // Four columns become three, and K1 turns up in the Inbox as the message promised.
    request.action();
    EXPECT_EQ(store->columns().size(), 3);
    EXPECT_EQ(shownIds(inbox), QStringList{"K1"});

    // Cleared by hand, since a request left over from the first half would look as if Done's
    // column had asked.
    store->setConfirmRequest(std::nullopt);
    ColumnModel doneColumn = model(done);
    doneColumn.requestDelete();
    EXPECT_FALSE(store->confirmRequest());
}

// This Week and In Progress hold positions 1 and 2 of the four columns. They can trade places, but
// neither can move past the columns outside that pair, so This Week cannot go left although it is
// not at position 0.
TEST_F(ColumnModelTest, MenuMovesFollowTheStore) {
    ColumnModel first = model(thisWeek);
    ColumnModel last = model(inProgress);
    EXPECT_FALSE(first.canMoveLeft());
    EXPECT_TRUE(first.canMoveRight());
    EXPECT_TRUE(last.canMoveLeft());
    EXPECT_FALSE(last.canMoveRight());
    first.moveRight();
    EXPECT_EQ(store->columns()[1].id, inProgress);
    EXPECT_EQ(store->columns()[2].id, thisWeek);
}

// The store holds one pending column id, and each model is asked in turn whether it is meant. Only
// the model of that column may take the request and clear it.
TEST_F(ColumnModelTest, ComposerRequestsOpenOnlyTheNamedColumn) {
    ColumnModel week = model(thisWeek);
    ColumnModel progress = model(inProgress);
    progress.showComposer();
    progress.setNewCardTitle(QStringLiteral("typing"));

    store->setPendingComposerColumnId(thisWeek);
    // The wrong column is asked first on purpose: it must leave both its own typed text and the
    // pending id alone, or the right column would find nothing to take.
    EXPECT_FALSE(progress.takeComposerRequest());
    EXPECT_EQ(progress.newCardTitle(), QStringLiteral("typing"));
    EXPECT_EQ(store->pendingComposerColumnId(), thisWeek);
    EXPECT_TRUE(week.takeComposerRequest());
    EXPECT_TRUE(week.isAddingCard());
    EXPECT_FALSE(store->pendingComposerColumnId());

    // A request naming the Inbox opens the Inbox's composer and is cleared;
    // the card typed there is refused by the store, without a toast.
    ColumnModel inboxModel = model(inbox);
    store->setPendingComposerColumnId(inbox);
    EXPECT_TRUE(inboxModel.takeComposerRequest());
    EXPECT_TRUE(inboxModel.isAddingCard());
    EXPECT_FALSE(store->pendingComposerColumnId());
    // Counted beforehand, so the check holds whatever the Inbox contains at this point.
    const qsizetype before = store->cardsByColumn().value(inbox).size();
    inboxModel.setNewCardTitle(QStringLiteral("Into the Inbox"));
    inboxModel.submitNewCard();
    EXPECT_EQ(store->cardsByColumn().value(inbox).size(), before);
}

TEST_F(ColumnModelTest, AcceptCelebrationTicksOnlyTheReceivingColumn) {
    // All four columns are asked below, not just the receiver, so a tick in the wrong column would
    // show.
    QList<ColumnModel> columns{model(inbox), model(thisWeek), model(inProgress), model(done)};
    Card suggestion = makeCard("S1", inbox);
    suggestion.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(suggestion));
    // No column is named here; the tick at index 1 shows that the accepted card went to This Week.
    store->acceptCard("S1");
    for (ColumnModel& column : columns)
        column.takeAcceptCelebration();
    EXPECT_EQ(columns[1].celebrationTick(), 1);
    EXPECT_EQ(columns[0].celebrationTick() + columns[2].celebrationTick() + columns[3].celebrationTick(), 0);
}

// A drop on a card lands just before that card, counted after the dragged card has been taken out;
// a drop on the free area lands at the end. The same holds for a card from another column.
TEST_F(ColumnModelTest, LandingIndexForDropsOnABCD) {
    struct Row {
        const char* name;
        const char* dragged;
        const char* target; // nullptr: the column's free area
        QStringList order;
    };
    // A on C: without A the list is B, C, D, and A goes in before C, giving B, A, C, D. A on B
    // gives A, B, C, D again, yet it still counts as an accepted drop. X comes from In Progress,
    // so This Week grows to five cards.
    const Row rows[] = {
        {"A on C", "A", "C", {"B", "A", "C", "D"}},
        {"D on B", "D", "B", {"A", "D", "B", "C"}},
        {"A on B", "A", "B", {"A", "B", "C", "D"}},
        {"B on free area", "B", nullptr, {"A", "C", "D", "B"}},
        {"X on B", "X", "B", {"A", "X", "B", "C", "D"}},
        {"X on free area", "X", nullptr, {"A", "B", "C", "D", "X"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from the same cards, because the row before has changed their order.
        for (const Card& card : store->allCards())
            store->deleteCard(card.id);
        // Moves still pending from the last row are finished before the same ids are added again.
        store->finishPendingMoves();
        addStored(thisWeek, {"A", "B", "C", "D"});
        addStored(inProgress, {"X"});
        ColumnModel column = model(thisWeek);
        ColumnDropModel& drop = column.drop();
        // The hover calls come first, as in a real drag, so the checks after the drop can see the
        // markers go away.
        drop.columnTargeted(true);
        EXPECT_TRUE(drop.isCardDropTargeted());
        bool accepted = false;
        if (row.target) {
            drop.cardTargeted(row.target);
            EXPECT_EQ(drop.dropTargetCardId(), QString(row.target));
            accepted = drop.dropOnCard({row.dragged}, row.target);
        } else {
            accepted = drop.dropOnColumn({row.dragged});
        }
        EXPECT_TRUE(accepted);
        EXPECT_FALSE(drop.isCardDropTargeted());
        EXPECT_FALSE(drop.dropTargetCardId());
        EXPECT_EQ(shownIds(thisWeek), row.order);
    }
}

// A refused drop returns false and leaves the hover markers standing, and dragEnded() then clears
// them. An accepted drop clears them itself, even when no card moves.
TEST_F(ColumnModelTest, RefusedDropsChangeNothing) {
    addStored(thisWeek, {"A", "B"});
    addStored(inbox, {"I"});
    ColumnModel week = model(thisWeek);
    ColumnDropModel& drop = week.drop();
    drop.columnTargeted(true);
    drop.cardTargeted("B");
    struct Row {
        const char* name;
        QStringList texts;
        const char* target;
    };
    const Row rows[] = {
        {"nothing dropped", {}, "B"},
        {"card on itself", {"B"}, "B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool accepted = row.target ? drop.dropOnCard(row.texts, row.target) : drop.dropOnColumn(row.texts);
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(drop.isCardDropTargeted());
        EXPECT_EQ(drop.dropTargetCardId(), QStringLiteral("B"));
        EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "B"}));
    }
    drop.dragEnded();
    EXPECT_FALSE(drop.isCardDropTargeted());

    // Two ids: the first is used.
    EXPECT_TRUE(drop.dropOnColumn({"A", "I"}));
    EXPECT_EQ(shownIds(thisWeek), QStringList({"B", "A"}));
    EXPECT_EQ(shownIds(inbox), QStringList{"I"});

    // Text from another program names no card: taken, markers cleared,
    // nothing moves.
    for (const char* target : {"B", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(target ? target : "free area");
        // Hovering is set up again in each round, since the accepted drop before it cleared the
        // markers.
        drop.columnTargeted(true);
        if (target)
            drop.cardTargeted(target);
        const QStringList texts{"Shopping list"};
        EXPECT_TRUE(target ? drop.dropOnCard(texts, target) : drop.dropOnColumn(texts));
        EXPECT_FALSE(drop.isCardDropTargeted());
        EXPECT_FALSE(drop.dropTargetCardId());
        EXPECT_EQ(shownIds(thisWeek), QStringList({"B", "A"}));
    }
}

// The refusal begins at the hover: no marker appears, so the column never invites a drop it would
// then turn down.
TEST_F(ColumnModelTest, TheInboxRefusesDropsWithoutHighlight) {
    addStored(inbox, {"I"});
    addStored(thisWeek, {"A"});
    ColumnModel inboxModel = model(inbox);
    ColumnDropModel& drop = inboxModel.drop();
    drop.columnTargeted(true);
    drop.cardTargeted("I");
    EXPECT_FALSE(drop.isCardDropTargeted());
    EXPECT_FALSE(drop.dropTargetCardId());
    EXPECT_FALSE(drop.dropOnCard({"A"}, "I"));
    EXPECT_FALSE(drop.dropOnColumn({"A"}));
    EXPECT_EQ(shownIds(inbox), QStringList{"I"});
    EXPECT_EQ(shownIds(thisWeek), QStringList{"A"});
}

TEST_F(ColumnModelTest, DroppingIntoDoneMarksDoneAndOutOfItReopens) {
    addStored(thisWeek, {"A"});
    ColumnModel doneModel = model(done);
    EXPECT_TRUE(doneModel.drop().dropOnColumn({"A"}));
    // Stops the case here if the card is not shown, because the next line dereferences it.
    ASSERT_TRUE(shownCard("A"));
    EXPECT_TRUE(shownCard("A")->isDone);
    ColumnModel week = model(thisWeek);
    EXPECT_TRUE(week.drop().dropOnColumn({"A"}));
    EXPECT_FALSE(shownCard("A")->isDone);
    store->finishPendingMoves();
    // One event for the drop into Done and one for the drop back, read after the pending moves are
    // finished.
    EXPECT_EQ(eventKinds("A").count(QStringLiteral("moved")), 2);
}

// A column's new title and a new card's title being typed are kept on disk
// (the field drafts' file), so a crash does not take them: the next editing
// of the same field starts from them, and Return or Escape lets them go.
TEST_F(ColumnModelTest, TitlesBeingTypedAreKeptOnDiskUntilReturnOrEscape) {
    const QString file = ComposerDrafts::fields().path();
    // Flushes first so that the file holds the latest words. A file that cannot be opened reads as
    // an empty string, which makes the contains() checks fail.
    const auto kept = [&] {
        ComposerDrafts::fields().flush();
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    };
    // With no words left to keep there must be no file at all, not merely an empty one.
    const auto gone = [&] {
        ComposerDrafts::fields().flush();
        return !QFile::exists(file);
    };
    {
        ColumnModel column = model(thisWeek);
        column.beginTitleEditing();
        // Both fields are open at once and both texts must reach the file, so neither may
        // overwrite the other.
        column.setTitleDraft(QStringLiteral("Next week, perhaps"));
        column.showComposer();
        column.setNewCardTitle(QStringLiteral("Call the printer"));
        EXPECT_TRUE(kept().contains(QStringLiteral("Next week, perhaps"))) << kept().toStdString();
        EXPECT_TRUE(kept().contains(QStringLiteral("Call the printer"))) << kept().toStdString();
    } // gone without Return or Escape, as in a crash

    ColumnModel again = model(thisWeek);
    again.beginTitleEditing();
    EXPECT_EQ(again.titleDraft(), QStringLiteral("Next week, perhaps"));
    again.showComposer();
    EXPECT_EQ(again.newCardTitle(), QStringLiteral("Call the printer"));
    EXPECT_TRUE(model(inProgress).newCardTitle().isEmpty()) << "another column's composer";

    again.commitTitle();
    again.submitNewCard();
    EXPECT_EQ(columnNamed(thisWeek).title, QStringLiteral("Next week, perhaps"));
    EXPECT_EQ(titles(thisWeek), QStringList{QStringLiteral("Call the printer")});
    EXPECT_TRUE(gone()) << kept().toStdString();

    // Escape lets them go too.
    again.beginTitleEditing();
    again.setTitleDraft(QStringLiteral("Never mind"));
    // The composer is still open after the submit above, so its text can be set without
    // showComposer().
    again.setNewCardTitle(QStringLiteral("Nor this"));
    again.cancelTitleEditing();
    again.cancelComposer();
    EXPECT_TRUE(gone()) << kept().toStdString();
    // A new model shows the stored title, not "Never mind", so the dropped words are gone from the
    // drafts as well as from the old model.
    ColumnModel renamed = model(thisWeek);
    renamed.beginTitleEditing();
    EXPECT_EQ(renamed.titleDraft(), QStringLiteral("Next week, perhaps"));
    renamed.showComposer();
    EXPECT_TRUE(renamed.newCardTitle().isEmpty());
}

// Words kept from a one-line field that never closed come back marked as
// kept (the view selects them, so typing replaces them): Escape on them as
// they came back keeps them for the next opening; changed, Escape lets them
// go as the field's own words.
TEST_F(ColumnModelTest, KeptWordsComeBackAsKeptAndEscapeOnThemKeepsThem) {
    // One field on a model made afresh, as after a restart.
    struct Field {
        // Plain functions let one sequence of steps drive ColumnModel and AddColumnModel, whose
        // calls have different names.
        std::function<void()> open;
        std::function<void(const QString&)> type;
        std::function<void()> escape;
        std::function<QString()> text;
        // True while the text is still as it came back, false once something is typed.
        std::function<bool()> kept;
    };
    const struct {
        const char* name;
        std::function<Field()> fresh;
        // Empty for the two fields that start blank; for a column's title it is the stored title.
        QString unkept; // the field's text without kept words
    } fields[] = {
        {"the new-card composer",
         [&] {
             // The five lambdas share ownership of the model, so it lives exactly as long as the
             // Field and is gone when the Field leaves its scope.
             auto column = std::make_shared<ColumnModel>(model(thisWeek));
             return Field{[column] { column->showComposer(); },
                          [column](const QString& text) { column->setNewCardTitle(text); },
                          [column] { column->cancelComposer(); }, [column] { return column->newCardTitle(); },
                          [column] { return column->newCardTitleIsKept(); }};
         },
         {}},
        {"a column's title",
         [&] {
             auto column = std::make_shared<ColumnModel>(model(thisWeek));
             return Field{[column] { column->beginTitleEditing(); },
                          [column](const QString& text) { column->setTitleDraft(text); },
                          [column] { column->cancelTitleEditing(); }, [column] { return column->titleDraft(); },
                          [column] { return column->titleDraftIsKept(); }};
         },
         QStringLiteral("This Week")},
        {"the add-column form",
         [] {
             // The form takes no store, so this lambda captures nothing.
             auto form = std::make_shared<AddColumnModel>();
             return Field{[form] { form->begin(); }, [form](const QString& text) { form->setTitle(text); },
                          [form] { form->cancel(); }, [form] { return form->title(); },
                          [form] { return form->titleIsKept(); }};
         },
         {}},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        {
            Field typing = f.fresh();
            typing.open();
            EXPECT_FALSE(typing.kept());
            typing.type(QStringLiteral("First idea"));
        } // gone with the field open
        // First return: the words are back and marked as kept, and Escape without typing must not
        // drop them.
        Field back = f.fresh();
        back.open();
        EXPECT_EQ(back.text(), QStringLiteral("First idea"));
        EXPECT_TRUE(back.kept());
        back.escape();

        // Second return shows that they survived that Escape. Typing "Second" then clears the
        // mark, so the next Escape drops the words for good.
        Field again = f.fresh();
        again.open();
        EXPECT_EQ(again.text(), QStringLiteral("First idea")) << "Escape on the kept words let them go";
        EXPECT_TRUE(again.kept());
        again.type(QStringLiteral("Second"));
        EXPECT_FALSE(again.kept());
        again.escape();

        // Neither "First idea" nor "Second" may return here: the title shows "This Week" and the
        // other two fields are blank.
        Field after = f.fresh();
        after.open();
        EXPECT_EQ(after.text(), f.unkept) << "Escape on changed words kept them";
        EXPECT_FALSE(after.kept());
        after.escape();
    }
}
