// A board of 10,000 cards: a change by another writer updates one tile and
// leaves every other tile widget, the composer's text and the shine alone.
#include "BoardGuiFixture.h"
#include "LargeBoard.h"

#include "ui/board/BoardLayout.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/effects/ParticleSpray.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

TEST_F(BoardGui, AnAgentsOneCardChangeUpdatesOnlyThatTile) {
    const QStringList columns = populateLargeBoard(db());
    reloadNow();
    ASSERT_EQ(store->allCards().size(), 10'000);
    ASSERT_EQ(store->cardsByColumn().value(columns[1]).size(), 5'000);
    show();

    // Only what is in view exists as tiles.
    ColumnView& big = column(columns[1]);
    EXPECT_LT(big.list()->tileWidgetCount(), 60);

    // Typed but not submitted; a suggestion whose shine has ended.
    ColumnView& other = column(columns[2]);
    QTest::mouseClick(other.addButton(), Qt::LeftButton);
    QTest::keyClicks(other.composerField(), QStringLiteral("half typed"));
    // The list scrolls to the composer, then focuses it.
    ASSERT_TRUE(waitUntil([&] { return window->focusWidget() == other.composerField(); }));
    QScrollBar* otherBar = other.list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return otherBar->value() == otherBar->maximum(); }));
    const int composerScroll = other.list()->verticalScrollBar()->value();
    EXPECT_GT(composerScroll, 0);
    const QString suggestion = store->cardsByColumn().value(columns[0]).first().id;
    CardView* suggestionTile = column(columns[0]).list()->tileFor(suggestion);
    ASSERT_TRUE(suggestionTile);
    ASSERT_TRUE(waitUntil([&] { return column(columns[0]).list()->stateOf(suggestion)->hasShimmered(); }));
    EXPECT_FALSE(suggestionTile->isShining());

    struct Shown {
        CardView* tile;
        DoneCheckbox* checkbox;
        QString title;
    };
    QHash<QString, Shown> before;
    for (ColumnView* view : board->columnViews()) {
        for (const Card& card : view->list()->cards()) {
            // Tiles in view; those made ahead of the scroll may go as heights change.
            CardView* tile = view->list()->tileFor(card.id);
            if (tile && tile->geometry().intersects(view->list()->viewport()->rect()))
                before.insert(card.id, {tile, tile->doneCheckbox(), tile->card().title});
        }
    }
    ASSERT_GT(before.size(), 20);
    const QString changed = store->cardsByColumn().value(columns[1]).at(1).id;
    ASSERT_TRUE(before.contains(changed));

    // Another writer (an agent's tool) changes one card; the store reloads.
    db().dbQueue().write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("UPDATE cards SET title = 'Changed by the agent', isDone = 1 WHERE id = ?"),
                     {changed});
    });
    int sprays = 0;
    QObject::connect(&big, &ColumnView::doneCelebration, [&](const QString& id) { sprays += id == changed; });
    reloadNow();

    // The list keeps the store's cards themselves, not a copy of them.
    EXPECT_EQ(big.list()->cards().constData(), store->cardsByColumn().value(columns[1]).constData());
    CardView* tile = big.list()->tileFor(changed);
    ASSERT_EQ(tile, before[changed].tile);
    EXPECT_EQ(tile->card().title, QStringLiteral("Changed by the agent"));
    EXPECT_TRUE(tile->card().isDone);
    EXPECT_EQ(sprays, 1); // done by any road sprays while shown
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        CardView* now = nullptr;
        for (ColumnView* view : board->columnViews()) {
            if ((now = view->list()->tileFor(it.key())))
                break;
        }
        EXPECT_EQ(now, it->tile) << it.key().toStdString();
        if (now) {
            EXPECT_EQ(now->doneCheckbox(), it->checkbox);
            if (it.key() != changed) {
                EXPECT_EQ(now->card().title, it->title);
            }
        }
    }
    EXPECT_EQ(other.composerField()->text(), QStringLiteral("half typed"));
    EXPECT_EQ(other.list()->verticalScrollBar()->value(), composerScroll);
    EXPECT_TRUE(other.composer()->isVisible());
    EXPECT_TRUE(column(columns[0]).list()->stateOf(suggestion)->hasShimmered());
    EXPECT_EQ(column(columns[0]).list()->tileFor(suggestion), suggestionTile);
    EXPECT_FALSE(suggestionTile->isShining()); // shines once per tile, not per reload
    EXPECT_GE(big.spray()->activeBursts(), 1);
}

TEST_F(BoardGui, ScrollingTheBigColumnReusesTileWidgets) {
    const QStringList columns = populateLargeBoard(db());
    reloadNow();
    show();
    ColumnView& big = column(columns[1]);
    CardListView* list = big.list();
    const qsizetype widgets = list->tileWidgetCount();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100'000); // 5,000 cards of at least 60 points
    for (int step = 1; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        // Every card in view has its tile, placed where the list says.
        for (int y = 0; y < list->viewport()->height(); y += 40) {
            const auto id = list->cardAt(QPoint(list->width() / 2, y));
            if (!id)
                continue;
            CardView* tile = list->tileFor(*id);
            ASSERT_TRUE(tile) << id->toStdString();
            EXPECT_TRUE(tile->isVisible());
            EXPECT_EQ(tile->card().id, *id);
            EXPECT_TRUE(tile->geometry().contains(QPoint(list->width() / 2, y)));
        }
    }
    EXPECT_LE(list->tileWidgetCount(), widgets + 10);
    // The last card is reachable (heights near the end are measured on the
    // way, so the end may move once).
    bar->setValue(bar->maximum());
    bar->setValue(bar->maximum());
    const QString last = list->cards().last().id;
    ASSERT_TRUE(list->tileFor(last));
    EXPECT_LE(list->tileFor(last)->geometry().bottom(), list->viewport()->height() + CardView::kMargin);
}

// A long list filled at once estimates only the cards that can show; the
// others take their estimates in a later turn, which moves nothing in view.
TEST_F(BoardGui, ALongListFilledAtOnceTakesItsEstimatesLater) {
    const QStringList columns = populateLargeBoard(db());
    reloadNow();
    show();
    CardListView* list = column(columns[1]).list();
    const QList<Card> cards = list->cards();
    // The same cards given to a list that held one before, which estimates
    // each card as it comes; cards far down are measured by neither.
    CardListView reference(*store, [](const Card&) { return CardTileContext{}; });
    reference.resize(list->size());
    reference.setCards({cards.first()});
    reference.setCards(cards);
    const auto farHeightsMatch = [&] {
        for (qsizetype i = 1000; i < cards.size(); ++i) {
            if (list->cardRect(i).height() != reference.cardRect(i).height())
                return false;
        }
        return true;
    };

    list->setCards({});
    list->setCards(cards);
    EXPECT_TRUE(waitUntil(farHeightsMatch));

    // Scrolled far before the estimates come: the card at the top of the
    // view keeps its place on screen.
    list->setCards({});
    list->setCards(cards);
    list->verticalScrollBar()->setValue(20'000);
    const QPoint probe(list->width() / 2, 30);
    const std::optional<QString> top = list->cardAt(probe);
    ASSERT_TRUE(top);
    ASSERT_TRUE(list->tileFor(*top));
    const QRect before = list->tileFor(*top)->geometry();
    ASSERT_TRUE(waitUntil(farHeightsMatch));
    EXPECT_EQ(list->cardAt(probe), top);
    ASSERT_TRUE(list->tileFor(*top));
    EXPECT_EQ(list->tileFor(*top)->geometry(), before);
}

// The first frame waits for the tiles in view only; those just below it,
// ready for a scroll, come right after.
TEST_F(BoardGui, TilesAheadOfTheViewComeAfterTheFirstFrame) {
    const QStringList columns = populateLargeBoard(db());
    reloadNow();
    const QList<Card> cards = store->cardsByColumn().value(columns[1]);
    CardListView list(*store, [](const Card&) { return CardTileContext{}; });
    list.resize(BoardLayout::kColumnWidth, 500);
    list.setCards(cards);
    list.show();
    qsizetype below = 0;
    while (list.cardRect(below).top() < list.viewport()->height())
        ++below;
    ASSERT_TRUE(list.tileFor(cards.at(below - 1).id));
    EXPECT_FALSE(list.tileFor(cards.at(below).id));
    ASSERT_TRUE(waitUntil([&] { return list.tileFor(cards.at(below).id) != nullptr; }));
    EXPECT_TRUE(list.tileFor(cards.at(below).id)->isVisible());
}
