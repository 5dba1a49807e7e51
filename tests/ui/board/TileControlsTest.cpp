// A tile draws its checkbox and priority dot itself until the pointer or
// the focus comes; drawn, they still take clicks and speak to screen
// readers. A card selected far below the view gets its tile, and the focus.
#include "BoardGuiFixture.h"
#include "LargeBoard.h"

#include "ui/board/CardTilePaint.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/TagChip.h"

#include <QAccessible>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

// The tile's accessible child with this role, if any.
QAccessibleInterface* childWithRole(CardView* tile, QAccessible::Role role) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
    for (int i = 0; element && i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        if (child && child->role() == role)
            return child;
    }
    return nullptr;
}

} // namespace

TEST_F(BoardGui, AClickOnTheDrawnCheckboxTogglesDoneWithoutSelecting) {
    addStored(thisWeek, {"A", "B"});
    show();
    CardView* tile = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->hasControlWidgets());
    ASSERT_FALSE(tile->checkboxRect().isEmpty());

    // A press without the pointer having come over the tile first: the
    // press itself focuses the tile, which then makes its widgets.
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->checkboxRect().center());
    EXPECT_TRUE(shownCard("A")->isDone);
    EXPECT_FALSE(store->selectedCardId());

    // Beside the controls, a click still selects.
    CardView* other = column(thisWeek).list()->tileFor("B");
    ASSERT_TRUE(other);
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("B"));
    EXPECT_FALSE(shownCard("B")->isDone);

    // Once the widgets exist they sit exactly where the tile drew them.
    ASSERT_TRUE(tile->doneCheckbox());
    EXPECT_EQ(tile->doneCheckbox()->geometry(), tile->checkboxRect());
    EXPECT_EQ(tile->priorityDot()->geometry(), tile->priorityRect());
    QTest::mouseClick(tile->doneCheckbox(), Qt::LeftButton);
    EXPECT_FALSE(shownCard("A")->isDone);
}

TEST_F(BoardGui, TheDrawnCheckboxAndDotReadOutTheirStateAndAct) {
    Card card = makeCard("A", thisWeek, 0);
    card.priority = Priority::high;
    ASSERT_TRUE(store->addCard(card));
    show();
    CardView* tile = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(tile);
    ASSERT_FALSE(tile->hasControlWidgets());

    // Read as the widget that takes its place reads: a button, a Tab stop.
    QAccessibleInterface* checkbox = childWithRole(tile, QAccessible::Button);
    ASSERT_TRUE(checkbox);
    EXPECT_EQ(checkbox->text(QAccessible::Name), QStringLiteral("Mark as done"));
    EXPECT_EQ(checkbox->text(QAccessible::Description),
              QStringLiteral("Toggles whether this card is marked done."));
    EXPECT_TRUE(checkbox->state().focusable);
    const QRect inTile(tile->mapFromGlobal(checkbox->rect().topLeft()), checkbox->rect().size());
    EXPECT_EQ(inTile, tile->checkboxRect());

    QAccessibleInterface* dot = childWithRole(tile, QAccessible::ButtonMenu);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->text(QAccessible::Name), QStringLiteral("Priority: High"));

    // The checkbox's press marks the card done, and then says so; a done
    // card's box reads as an open one's does.
    ASSERT_TRUE(checkbox->actionInterface());
    checkbox->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(shownCard("A")->isDone);
    checkbox = childWithRole(tile, QAccessible::Button);
    ASSERT_TRUE(checkbox);
    EXPECT_EQ(checkbox->text(QAccessible::Name), QStringLiteral("Mark as not done"));
    EXPECT_TRUE(checkbox->state().focusable);
    EXPECT_FALSE(store->selectedCardId());

    // Once the widgets exist, they are what the reader finds, once each,
    // with the same role and stop.
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasControlWidgets());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
    QStringList names;
    for (int i = 0; i < element->childCount(); ++i)
        names << element->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names.count(QStringLiteral("Mark as not done")), 1) << names.join('|').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("Priority: High")), 1) << names.join('|').toStdString();
    checkbox = childWithRole(tile, QAccessible::Button);
    ASSERT_TRUE(checkbox);
    EXPECT_EQ(checkbox->text(QAccessible::Name), QStringLiteral("Mark as not done"));
    EXPECT_EQ(checkbox->object(), tile->doneCheckbox());
    EXPECT_TRUE(checkbox->state().focusable);
}

// The priority menu belongs to the card it was opened for. An agent moves
// that card away while the menu is open: the menu closes, and the list,
// which hands the tile to the next card that needs one, never lets a choice
// of that menu reach the new card.
TEST_F(BoardGui, APriorityMenuStaysWithTheCardItWasOpenedFor) {
    addStored(thisWeek, {"A", "B", "C"});
    show();
    CardListView* list = column(thisWeek).list();
    QPointer<CardView> tile = list->tileFor("A");
    ASSERT_TRUE(tile);
    tile->pressControl(CardView::Mark::Kind::priority);
    QMenu* menu = tile->priorityDot()->priorityMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* high = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("High"))
            high = action;
    ASSERT_TRUE(high);

    // The agent's move_task, then its create_task: the row moves, the board
    // reloads, and the tile goes to the new card.
    db().moveCard("A", inProgress, 0);
    reloadNow();
    EXPECT_FALSE(menu->isVisible());
    settle(1000);
    db().insertCard(makeCard("D", thisWeek, 2));
    reloadNow();
    settle(300);
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->card().id, QStringLiteral("D")) << "the list made a new tile";

    // A choice already on its way when the menu closed.
    high->trigger();
    EXPECT_EQ(shownCard("A")->priority, Priority::high);
    EXPECT_FALSE(shownCard("D")->priority);

    // A tile handed another card while its menu is open closes it too.
    CardView lone(*store, window.get());
    CardTileState state;
    lone.setCard(*shownCard("B"), {}, &state);
    lone.setGeometry(0, 0, 260, 80);
    lone.show();
    lone.pressControl(CardView::Mark::Kind::priority);
    QMenu* loneMenu = lone.priorityDot()->priorityMenu();
    ASSERT_TRUE(waitUntil([&] { return loneMenu->isVisible(); }));
    lone.setCard(*shownCard("C"), {}, &state);
    EXPECT_FALSE(loneMenu->isVisible());
    loneMenu->actions().constFirst()->trigger();
    EXPECT_EQ(shownCard("B")->priority, Priority::high);
    EXPECT_FALSE(shownCard("C")->priority);
}

TEST_F(BoardGui, ArrowKeysBuildAndFocusATileFarBelowTheView) {
    const QStringList columns = populateLargeBoard(db());
    reloadNow();
    show();
    CardListView* list = column(columns[1]).list();
    const QList<Card> cards = list->cards();
    ASSERT_GT(cards.size(), 100);
    constexpr int kSteps = 60;
    ASSERT_FALSE(list->tileFor(cards.at(kSteps).id));

    CardView* first = list->tileFor(cards.at(0).id);
    ASSERT_TRUE(first);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    ASSERT_EQ(store->selectedCardId(), cards.at(0).id);
    ASSERT_EQ(QApplication::focusWidget(), first);

    // Each Down goes to whatever has the focus, as a real key would.
    for (int step = 0; step < kSteps; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << step;
        QTest::keyClick(focused, Qt::Key_Down);
    }
    ASSERT_EQ(store->selectedCardId(), cards.at(kSteps).id);
    CardView* tile = list->tileFor(cards.at(kSteps).id);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(tile->context().selected);
    EXPECT_TRUE(tile->hasFocus());
    EXPECT_TRUE(list->viewport()->rect().contains(tile->geometry().adjusted(
        CardView::kMargin, CardView::kMargin, -CardView::kMargin, -CardView::kMargin)));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);

    // And back up: the view follows to the top.
    for (int step = 0; step < kSteps; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(store->selectedCardId(), cards.at(0).id);
    ASSERT_TRUE(list->tileFor(cards.at(0).id));
    EXPECT_TRUE(list->tileFor(cards.at(0).id)->hasFocus());
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

// Long tag names shorten together so the chips end inside the tile, whether
// all three show or two and "+N".
TEST_F(BoardGui, LongTagNamesShortenSoTheChipsEndInsideTheTile) {
    const QStringList names{"customer-research", "infrastructure-migration", "operations-review",
                            "quarterly-planning"};
    for (const int count : {3, 4}) {
        SCOPED_TRACE(count);
        const QString id = QStringLiteral("T%1").arg(count);
        addStored(thisWeek, {id});
        for (int i = 0; i < count; ++i)
            store->toggleTag(id, store->findOrCreateTag(names[i], "#fbbf24").id);
    }
    show();
    for (const int count : {3, 4}) {
        SCOPED_TRACE(count);
        CardView* tile = column(thisWeek).list()->tileFor(QStringLiteral("T%1").arg(count));
        ASSERT_TRUE(tile);
        const QList<TagChip*> chips = tile->tagChips();
        ASSERT_EQ(chips.size(), count == 3 ? 3 : 2);
        QList<QWidget*> row(chips.cbegin(), chips.cend());
        if (count == 4) {
            ASSERT_TRUE(tile->overflowChip());
            row << tile->overflowChip();
        }
        const int inside = tile->rect().right() + 1 - CardView::kMargin - CardTilePaint::kInset;
        for (int i = 0; i < row.size(); ++i) {
            EXPECT_LE(row[i]->geometry().right() + 1, inside) << i;
            if (i > 0) {
                EXPECT_GT(row[i]->geometry().left(), row[i - 1]->geometry().right()) << i;
            }
        }
        // Shortened, not dropped: each chip still shows the start of its name.
        for (TagChip* chip : chips)
            EXPECT_GE(chip->shownName().size(), TagChip::kShortestName) << chip->shownName().toStdString();
    }
}
