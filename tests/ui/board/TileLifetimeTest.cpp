// Tiles and the per-card state their list keeps for them, while many Inbox
// suggestions come, scroll by, are accepted and are dismissed. Meant to run
// under AddressSanitizer, which catches a tile reading freed state.
#include "BoardGuiFixture.h"

#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"

#include <QScrollBar>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

class TileLifetime : public BoardGui {
protected:
    // Every tile the list holds points at the state the list keeps for its
    // card, or at none once its card has left.
    static void expectStatesMatch(CardListView& list, const char* when) {
        for (const Card& card : list.cards()) {
            if (CardView* tile = list.tileFor(card.id)) {
                EXPECT_EQ(tile->state(), list.stateOf(card.id)) << when << " " << card.id.toStdString();
            }
        }
        for (CardView* tile : list.leavingTiles())
            EXPECT_EQ(tile->state(), nullptr) << when << " leaving " << tile->card().id.toStdString();
    }

    // Scrolls the whole list by small steps, so every card gets its tile
    // and its state while the tiles of earlier cards are still in view.
    // Once the 49th state exists the scroll rests until the shines of the
    // tiles in view end, each end reading the tile's state.
    static void scrollThrough(CardListView& list) {
        QScrollBar* bar = list.verticalScrollBar();
        bool rested = false;
        for (int value = 0; value <= bar->maximum(); value += 60) {
            bar->setValue(value);
            spin(15);
            expectStatesMatch(list, "while scrolling");
            if (!rested && list.stateOf(list.cards().value(48).id)) {
                rested = true;
                settle(CardTileState::kShineEndMs + 300);
                expectStatesMatch(list, "after the shines");
            }
        }
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(TileLifetime, SixtySuggestionsScrollAcceptAndDismissWithoutStaleState) {
    QStringList ids;
    for (int i = 0; i < 60; ++i) {
        Card card = makeCard(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), inbox, i);
        card.source = CardSource::granola;
        card.sourceMeetingTitle = QStringLiteral("Planning %1").arg(i);
        ASSERT_TRUE(store->addCard(card));
        ids << card.id;
    }
    show(QSize(1280, 700));
    CardListView& list = *column(inbox).list();
    ASSERT_EQ(list.cards().size(), 60);

    scrollThrough(list);
    list.verticalScrollBar()->setValue(0);
    QApplication::processEvents();

    // Accept and dismiss from the top while the tiles animate in and out.
    QStringList accepted, dismissed;
    for (int round = 0; round < 10; ++round) {
        const QString id = list.cards().first().id;
        CardView* tile = list.tileFor(id);
        ASSERT_TRUE(tile) << id.toStdString();
        if (round % 2 == 0) {
            QTest::mouseClick(tile->acceptButton(), Qt::LeftButton);
            accepted << id;
        } else {
            QTest::mouseClick(tile->dismissButton(), Qt::LeftButton);
            dismissed << id;
        }
        spin(40);
        expectStatesMatch(list, "mid-animation");
    }
    scrollThrough(list);
    settle(CardTileState::kShineEndMs + 300);
    expectStatesMatch(list, "at the end");

    EXPECT_EQ(list.cards().size(), 50);
    for (const QString& id : accepted)
        EXPECT_EQ(shownCard(id)->columnId, thisWeek) << id.toStdString();
    for (const QString& id : dismissed)
        EXPECT_FALSE(shownCard(id)) << id.toStdString();
}
