// The board's motion offscreen: tiles lift under the pointer, the list moves
// its tiles with a spring when cards come, go or change places, a dismissed
// suggestion eases out, the drop marker fades; with reduce motion all of it
// is instant or absent.
#include "BoardGuiFixture.h"

#include "ui/components/DoneCheckbox.h"
#include "ui/components/InteractiveButton.h"
#include "ui/effects/Animation.h"

#include <QEnterEvent>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

// Sends the enter or leave straight to the widget without moving the real pointer. sendEvent
// returns after the handler has run, so a caller can check the new state at once.
void hover(QWidget* widget, bool inside) {
    if (inside) {
        // The enter event carries the same centre point three times: in the widget's own
        // coordinates, the window's and the screen's.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

// Each case runs twice: the parameter is true for reduced motion and false for full motion.
class BoardMotion : public BoardGui, public ::testing::WithParamInterface<bool> {
public:
    bool reduced() const { return GetParam(); }
    void SetUp() override {
        BoardGui::SetUp();
        ReduceMotion::shared().setDesktopAnimationsEnabled(!reduced());
    }
    void TearDown() override {
        // The setting lives in a shared object that outlives the test, so it goes back to animated
        // here; otherwise a reduced case would leak into the tests after it.
        ReduceMotion::shared().setDesktopAnimationsEnabled(true);
        BoardGui::TearDown();
    }
};

} // namespace

TEST_P(BoardMotion, HoveredTileLiftsOnePointWithItsControls) {
    addStored(thisWeek, {"A"});
    show();
    CardView* tile = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(tile);
    // Drawn by the tile until the pointer comes; then a widget in its place.
    EXPECT_FALSE(tile->doneCheckbox());
    // Taken while the tile still draws the checkbox itself, so the later checks also prove that
    // the widget replacing it sits at the same height.
    const int checkboxY = tile->checkboxRect().y();

    hover(tile, true);
    EXPECT_TRUE(tile->isHovered());
    ASSERT_TRUE(tile->doneCheckbox());
    EXPECT_DOUBLE_EQ(tile->hoverLift(), 0.0); // it eases, or never lifts
    if (reduced()) {
        // The lift is 0 right after the enter in both modes, so only a check after a pause can
        // tell a tile that stays down from one about to rise.
        settle();
        EXPECT_DOUBLE_EQ(tile->hoverLift(), 0.0);
        EXPECT_EQ(tile->doneCheckbox()->y(), checkboxY);
    } else {
        ASSERT_TRUE(waitUntil([&] { return tile->hoverLift() == 1.0; }));
        EXPECT_EQ(tile->doneCheckbox()->y(), checkboxY - 1);
    }
    hover(tile, false);
    EXPECT_TRUE(waitUntil([&] { return tile->hoverLift() == 0.0; }));
    EXPECT_EQ(tile->doneCheckbox()->y(), checkboxY);
}

TEST_P(BoardMotion, MovedCardsSpringToTheirPlaceAndNewOnesFadeIn) {
    addStored(thisWeek, {"A", "B", "C"});
    show();
    CardListView* list = column(thisWeek).list();
    // The tops of the first and third places, read before the move: C has to travel from topOfC to
    // topOfA.
    const int topOfA = list->tileFor("A")->y();
    const int topOfC = list->tileFor("C")->y();

    store->moveCard("C", thisWeek, 0, true);
    CardView* c = list->tileFor("C");
    ASSERT_TRUE(c);
    // The change starts where the tiles were.
    EXPECT_TRUE(list->isAnimating());
    EXPECT_EQ(c->y(), topOfC);
    // Reduced motion still goes through a transition here, only with the instant duration, which
    // is why isAnimating is expected in both modes.
    if (reduced())
        EXPECT_EQ(list->transitionDurationMs(), Animation::instant().durationMs());
    else
        EXPECT_EQ(list->transitionDurationMs(), Animation::spring(0.25, 0.88).durationMs());
    ASSERT_TRUE(waitUntil([&] { return !list->isAnimating(); }));
    EXPECT_EQ(shownIds(thisWeek), QStringList({"C", "A", "B"}));
    EXPECT_EQ(list->tileFor("C")->y(), topOfA);
    EXPECT_GT(list->tileFor("A")->y(), topOfA);

    store->addCard(QStringLiteral("Fresh"), thisWeek, CardSource::manual);
    // The new card goes to the end of its column, so its id is read from the last entry.
    const QString fresh = store->cardsByColumn().value(thisWeek).last().id;
    CardView* freshTile = list->tileFor(fresh);
    ASSERT_TRUE(freshTile);
    EXPECT_DOUBLE_EQ(freshTile->presence(), 0.0);
    EXPECT_TRUE(freshTile->isFaded()); // faded as a whole, children too
    ASSERT_TRUE(waitUntil([&] { return !list->isAnimating(); }));
    EXPECT_DOUBLE_EQ(freshTile->presence(), 1.0);
    EXPECT_FALSE(freshTile->isFaded());
    EXPECT_FALSE(freshTile->graphicsEffect()); // full tiles paint directly
}

TEST_P(BoardMotion, RemovedTileSlidesOutToTheTrailingEdge) {
    addStored(thisWeek, {"A", "B", "C"});
    show();
    CardListView* list = column(thisWeek).list();
    // Kept as a pointer because the list stops finding B by id once the card is deleted, while the
    // same widget is still slid out and finally hidden.
    CardView* b = list->tileFor("B");
    const QRect from = b->geometry();
    const int topOfB = from.y();

    store->deleteCard("B");
    ASSERT_EQ(list->leavingTiles(), QList<CardView*>{b});
    EXPECT_EQ(list->tileFor("B"), nullptr);
    // C follows from where it was into B's place.
    EXPECT_GT(list->tileFor("C")->y(), topOfB);
    // Only full motion is sure to pass through positions in between. The slide and the fade must
    // be seen in the same moment: over 20 to the right, already partly transparent, and still at
    // the old height.
    if (!reduced()) {
        ASSERT_TRUE(waitUntil([&] { return b->x() > from.x() + 20 && b->presence() < 1; }));
        EXPECT_EQ(b->y(), from.y());
    }
    ASSERT_TRUE(waitUntil([&] { return !list->isAnimating(); }));
    EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "C"}));
    EXPECT_TRUE(list->leavingTiles().isEmpty());
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(list->tileFor("C")->y(), topOfB);
}

TEST_P(BoardMotion, DismissedSuggestionEasesOutOrGoesAtOnce) {
    for (const char* id : {"S1", "S2"}) {
        // The digit in the id gives the position: '1' - '1' is 0 for S1 and '2' - '1' is 1 for S2,
        // so S1 stands above S2.
        Card suggestion = makeCard(id, inbox, id[1] - '1');
        suggestion.source = CardSource::granola;
        ASSERT_TRUE(store->addCard(suggestion));
    }
    show();
    CardListView* list = column(inbox).list();
    CardView* s1 = list->tileFor("S1");
    ASSERT_TRUE(s1);
    QTest::mouseClick(s1->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(shownCard("S1")); // deleted at once, whatever the motion
    // Unlike a deleted card, which becomes a leaving tile even with reduced motion, a dismissed
    // one then skips the transition: S2 is in the first place as soon as the click returns.
    if (reduced()) {
        EXPECT_TRUE(list->leavingTiles().isEmpty());
        EXPECT_FALSE(list->isAnimating());
        // A tile widget is larger than the card it draws by kMargin, so its top lies that much
        // above the list's end padding.
        EXPECT_EQ(list->tileFor("S2")->y(), CardListView::kEndPadding - CardView::kMargin);
    } else {
        EXPECT_EQ(list->leavingTiles(), QList<CardView*>{s1});
        EXPECT_EQ(list->transitionDurationMs(), 300);
        // An ease-out: fast at first, more than half the way at half the time.
        EXPECT_GT(list->transitionCurve().valueForProgress(0.5), 0.6);
        // A curve that starts slowly would be below 0.1 here; together with the check at half time
        // this rules out linear and ease-in curves.
        EXPECT_GT(list->transitionCurve().valueForProgress(0.1), 0.1);
        ASSERT_TRUE(waitUntil([&] { return !list->isAnimating(); }));
        EXPECT_TRUE(list->leavingTiles().isEmpty());
        EXPECT_EQ(list->tileFor("S2")->y(), CardListView::kEndPadding - CardView::kMargin);
    }
}

TEST_P(BoardMotion, DropMarkerFadesInAndOut) {
    addStored(thisWeek, {"A", "B"});
    addStored(inProgress, {"X"});
    show();
    ColumnView& week = column(thisWeek);
    // X comes from another column, so neither A nor B is the card being dragged.
    const auto payload = CardDragPayload::make("X");
    ASSERT_TRUE(dragEnter(week, *payload, cardCenter(week, "B")));
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(week.list()->dropMarkerOpacity("B"), 0.0);
    EXPECT_TRUE(waitUntil([&] { return week.list()->dropMarkerOpacity("B") == 1.0; }));

    // Moving to A: B's marker fades out while A's fades in.
    dragMove(week, *payload, cardCenter(week, "A"));
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("A"));
    // Each card has its own marker opacity, so just after the move the old marker is still full
    // and the new one has not begun.
    EXPECT_DOUBLE_EQ(week.list()->dropMarkerOpacity("B"), 1.0);
    EXPECT_DOUBLE_EQ(week.list()->dropMarkerOpacity("A"), 0.0);
    EXPECT_TRUE(waitUntil([&] { return week.list()->dropMarkerOpacity("A") == 1.0; }));
    // Not waited for: B's fade has to be over by the time A's is complete.
    EXPECT_DOUBLE_EQ(week.list()->dropMarkerOpacity("B"), 0.0);

    dragLeave(week);
    // The drop target is cleared at once, while the marker drawn for it fades afterwards.
    EXPECT_FALSE(week.list()->dropMarker());
    EXPECT_TRUE(waitUntil([&] { return week.list()->dropMarkerOpacity("A") == 0.0; }));
}

// Bool() supplies false and true, and the function below names those runs "full" and "reduced" in
// the test output.
INSTANTIATE_TEST_SUITE_P(ReduceMotion, BoardMotion, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("reduced") : std::string("full");
                         });
