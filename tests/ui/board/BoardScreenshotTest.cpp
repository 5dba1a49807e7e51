// The seeded board in both appearances, saved for people to look at, with
// probes of the colours that tell the tile looks and the drop target apart.
#include "BoardGuiFixture.h"
#include "support/SettledGrab.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "ui/board/AddColumnButton.h"
#include "ui/board/CardDragSession.h"
#include "ui/board/CardDragPreview.h"
#include "ui/board/ColumnView.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/board/ScanningOverlay.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/Appearance.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/Theme.h"
#include "ui/components/ToastOverlay.h"
#include "ui/effects/ParticleSpray.h"

#include <QDate>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace vantle;
using namespace vantle::test;

namespace {

class BoardScreenshots : public BoardGui, public ::testing::WithParamInterface<ColorScheme> {
public:
    QString scheme() const { return GetParam() == ColorScheme::dark ? "dark" : "light"; }

    // The first-time seed plus one card of every look and state.
    void seedBoard() {
        store->setSyncEngine(nullptr); // no sync session for this board
        Defaults defaults(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("board-defaults.json"));
        store->seedFirstTimeCards(std::nullopt, defaults);
        ASSERT_EQ(store->allCards().size(), 3);

        Card suggestion = makeCard("S1", inbox);
        suggestion.title = QStringLiteral("Send the pricing draft to Dana before Friday");
        suggestion.source = CardSource::granola;
        suggestion.topicKey = QStringLiteral("Pricing review");
        suggestion.sourceMeetingTitle = QStringLiteral("Pricing review · Tue 10:00");
        ASSERT_TRUE(store->addCard(suggestion));

        store->addCard(QStringLiteral("Decide on the launch date"), inProgress, CardSource::manual);
        const QString decision = store->cardsByColumn().value(inProgress).last().id;
        store->updateCard(decision, [](Card& card) {
            card.cardType = CardType::decision;
            card.dueDate = QDate::currentDate().addDays(2).toString(Qt::ISODate);
            card.priority = Priority::high;
        });
        for (const auto& [name, color] :
             {std::pair{"launch", "#f472b6"}, {"marketing", "#60a5fa"}, {"q3", "#fbbf24"}}) {
            store->toggleTag(decision, store->findOrCreateTag(name, color).id);
        }

        store->addCard(QStringLiteral("Book the venue"), done, CardSource::manual);
        store->addCard(QStringLiteral("Draft the agenda"), thisWeek, CardSource::manual);
        const QString drafted = store->cardsByColumn().value(thisWeek).last().id;
        store->toggleDone(drafted);

        // The seed's first card is selected.
        store->selectCard(store->cardsByColumn().value(thisWeek).first().id);
    }

    void addNudge() {
        Card nudge = makeCard("N1", thisWeek, store->cardsByColumn().value(thisWeek).size());
        nudge.title = QStringLiteral("Ask Claude to summarise this week's cards");
        nudge.source = CardSource::claude;
        nudge.isNudge = true;
        ASSERT_TRUE(store->addCard(nudge));
    }

    QImage grab() { return window->grab().toImage(); }

    // The board at the window's designed size.
    BoardView& showBoard() { return show(QSize(1400, 820)); }

    // The Inbox suggestion's one-time shine is over. Not shining alone is
    // no proof: the tile fades in before its shine starts.
    void waitForTheShine() {
        CardListView* list = column(inbox).list();
        CardView* suggestion = list->tileFor("S1");
        ASSERT_TRUE(suggestion);
        ASSERT_TRUE(waitUntil(
            [&] {
                const CardTileState* state = list->stateOf("S1");
                return state && state->hasShimmered() && !suggestion->isShining();
            },
            4000));
    }
};

} // namespace

TEST_P(BoardScreenshots, SeededBoardAndADragInProgress) {
    setUpLook(GetParam());
    seedBoard();
    showBoard();
    waitForTheShine();
    // The nudge fades in; a reload meanwhile keeps it a nudge.
    addNudge();
    ASSERT_TRUE(waitUntil([&] { return !column(thisWeek).list()->isAnimating(); }));

    QImage image = settledGrab(*window);
    save(image, "board-seeded-" + scheme());

    // Every look is on screen.
    ColumnView& week = column(thisWeek);
    const QString selected = *store->selectedCardId();
    CardView* selectedTile = week.list()->tileFor(selected);
    ASSERT_TRUE(selectedTile);
    EXPECT_TRUE(selectedTile->context().selected);
    EXPECT_EQ(week.list()->tileFor("N1")->look(), CardTileLook::nudge);
    EXPECT_EQ(column(inbox).list()->tileFor("S1")->look(), CardTileLook::inboxSuggestion);
    // The selected tile's border is the selection's edge (the deep lime, a
    // darker green in light); an unselected tile's top edge is not.
    const QPoint border =
        selectedTile->mapTo(window.get(), QPoint(selectedTile->width() / 2, CardView::kMargin));
    EXPECT_COLOR_WITHIN(image.pixelColor(border), Theme::selectionEdge().resolved(), 40);
    CardView* nudge = week.list()->tileFor("N1");
    const QPoint nudgeFill = nudge->mapTo(window.get(), QPoint(nudge->width() - 20, nudge->height() - 8));
    EXPECT_COLOR_NEAR(image.pixelColor(nudgeFill), Theme::accentWash().resolved());

    // A card of In Progress dragged over This Week, pointing at its last card.
    const QString dragged = store->cardsByColumn().value(inProgress).first().id;
    const auto payload = CardDragPayload::make(dragged);
    const QPoint at = cardCenter(week, store->cardsByColumn().value(thisWeek).last().id);
    ASSERT_TRUE(dragEnter(week, *payload, at));
    dragMove(week, *payload, at);
    ASSERT_TRUE(waitUntil([&] {
        return week.highlightProgress() == 1.0 && week.list()->dropMarker() &&
               week.list()->dropMarkerOpacity(*week.list()->dropMarker()) == 1.0;
    }));
    image = grab();
    // The column's free area shows the lime wash over its colour.
    const QPoint free = week.mapTo(window.get(), freeArea(week));
    EXPECT_COLOR_NEAR(image.pixelColor(free),
                      faded(Theme::accentWash().resolved(), 0.55, Theme::subtleSurface().resolved()));
    const auto marker = week.list()->dropMarkerRect();
    ASSERT_TRUE(marker);
    // The picture under the pointer, as the drag shows it.
    {
        QPainter painter(&image);
        const QPixmap preview = CardDragPreview::pixmap(store->findCard(dragged)->card.title);
        painter.drawPixmap(week.mapTo(window.get(), at) - QPoint(24, 24), preview);
    }
    save(image, "board-drag-" + scheme());
    dragLeave(week);
}

// The board's own forms, menus and question, each in a picture of its own.
TEST_P(BoardScreenshots, FormsMenusAndTheColumnDeleteQuestion) {
    setUpLook(GetParam());
    seedBoard();
    BoardView& view = showBoard();
    auto* overlay = new ConfirmOverlay(window.get(), *store);
    waitForTheShine();

    // A column's composer, with a title typed.
    ColumnView& week = column(thisWeek);
    QTest::mouseClick(week.footButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return week.composer()->isVisible(); }));
    QTest::keyClicks(week.composerField(), QStringLiteral("Call the caterer"));
    save(settledGrab(*window), "board-composer-" + scheme());
    QTest::mouseClick(week.composerCancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !week.composer()->isVisible(); }));

    // The add-column form, open with a title typed.
    AddColumnButton* addColumn = view.addColumnButton();
    QTest::mouseClick(addColumn->collapsedButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return addColumn->field()->isVisible(); }));
    QTest::keyClicks(addColumn->field(), QStringLiteral("Waiting"));
    // The open form reaches past the window's edge; the board is scrolled to
    // its end, as a person does to see the whole form.
    QScrollBar* across = view.scrollArea()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return across->maximum() > 0; }, 2000));
    across->setValue(across->maximum());
    const QRect form(addColumn->mapTo(window.get(), QPoint(0, 0)), addColumn->size());
    EXPECT_TRUE(window->rect().contains(form)) << "the form is in the window";
    save(settledGrab(*window), "board-add-column-form-" + scheme());
    QTest::mouseClick(addColumn->cancelButton(), Qt::LeftButton);
    across->setValue(0);

    // The column's and a card's menus, as they pop up.
    const auto saveMenu = [&](QMenu* menu, const QString& name) {
        menu->popup(window->mapToGlobal(QPoint(400, 200)));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        settle();
        save(menu->grab().toImage(), name + scheme());
        menu->close();
    };
    std::unique_ptr<QMenu> columnMenu(week.buildHeaderMenu(nullptr));
    saveMenu(columnMenu.get(), "board-column-menu-");
    CardView* tile = week.list()->tileFor(store->cardsByColumn().value(thisWeek).first().id);
    ASSERT_TRUE(tile);
    std::unique_ptr<QMenu> cardMenu(tile->buildContextMenu(nullptr));
    saveMenu(cardMenu.get(), "board-card-menu-");

    // The column's delete question, with its real words.
    week.model().requestDelete();
    ASSERT_TRUE(
        waitUntil([&] { return overlay->backdropProgress() >= 0.999 && overlay->cardProgress() >= 0.999; }));
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Delete \u201CThis Week\u201D?"));
    save(grab(), "board-delete-column-question-" + scheme());
    overlay->cancel();
}

// "Get tasks" with the Inbox's count on it and without, and the board while
// a scan runs.
TEST_P(BoardScreenshots, GetTasksWithItsBadgeAndTheScanningNotice) {
    setUpLook(GetParam());
    seedBoard();
    store->setGranolaConnected(true);
    Backdrop bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* scan = new ScanMeetingsButton(*store, [] {}, &bar);
    layout->addWidget(scan);
    bar.show();
    ASSERT_TRUE(waitUntil([&] { return scan->badgeLabel()->isVisible(); }));
    EXPECT_EQ(scan->captionLabel()->text(), QStringLiteral("Get tasks"));
    EXPECT_EQ(scan->badgeLabel()->text(), QStringLiteral("1"));
    settle();
    save(bar.grab().toImage(), "board-get-tasks-badge-" + scheme());

    BoardView& view = showBoard();
    waitForTheShine();
    view.scanningOverlay()->setScanning(true);
    ASSERT_TRUE(waitUntil([&] { return view.scanningOverlay()->isVisible(); }));
    settle(600);
    save(grab(), "board-scanning-" + scheme());
    view.scanningOverlay()->setScanning(false);

    // The suggestion accepted, the Inbox is empty: no count on the button.
    store->acceptCard("S1");
    ASSERT_TRUE(waitUntil([&] { return !scan->badgeLabel()->isVisible(); }));
    EXPECT_EQ(scan->captionLabel()->text(), QStringLiteral("Get tasks"));
    settle();
    save(bar.grab().toImage(), "board-get-tasks-no-badge-" + scheme());
}

// A board whose database holds no columns (another writer took them all):
// no column is drawn, the control that adds one stays.
TEST_P(BoardScreenshots, ABoardWithNoColumns) {
    setUpLook(GetParam());
    execute(db(), QStringLiteral("DELETE FROM cards"));
    execute(db(), QStringLiteral("DELETE FROM columns"));
    reloadNow();
    ASSERT_TRUE(store->columns().isEmpty());
    BoardView& view = showBoard();
    settle();
    EXPECT_TRUE(view.columnViews().isEmpty());
    ASSERT_TRUE(view.addColumnButton());
    EXPECT_TRUE(view.addColumnButton()->isVisible());
    save(grab(), "board-no-columns-" + scheme());
}

// What the pointer does to the board: a tile under it, a column title
// being renamed, a card carried over Done and over the Inbox.
TEST_P(BoardScreenshots, HoverRenameAndWhereACardMayDrop) {
    setUpLook(GetParam());
    seedBoard();
    showBoard();
    waitForTheShine();

    // The pointer over a tile: it lifts and its controls show.
    ColumnView& progress = column(inProgress);
    const QString hovered = store->cardsByColumn().value(inProgress).first().id;
    CardView* tile = progress.list()->tileFor(hovered);
    ASSERT_TRUE(tile);
    const QPointF at(tile->width() / 2.0, tile->height() / 2.0);
    QEnterEvent enter(at, tile->mapTo(window.get(), at), tile->mapToGlobal(at));
    QApplication::sendEvent(tile, &enter);
    ASSERT_TRUE(waitUntil([&] { return tile->hoverLift() == 1.0; }));
    EXPECT_TRUE(tile->hasControlWidgets());
    const QImage hover = settledGrab(*window);
    save(hover, "board-tile-hover-" + scheme());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tile, &leave);
    ASSERT_TRUE(waitUntil([&] { return tile->hoverLift() == 0.0; }));
    EXPECT_NE(settledGrab(*window), hover) << "the lift went back down";

    // A column's title being edited, its new name typed and not yet kept.
    ColumnView& week = column(thisWeek);
    QTest::mouseClick(week.titleButton(), Qt::LeftButton);
    ASSERT_TRUE(week.titleField()->isVisible());
    EXPECT_EQ(week.titleField()->text(), QStringLiteral("This Week"));
    week.titleField()->selectAll();
    QTest::keyClicks(week.titleField(), QStringLiteral("This Sprint"));
    EXPECT_EQ(week.titleField()->text(), QStringLiteral("This Sprint"));
    save(settledGrab(*window), "board-column-title-editing-" + scheme());
    QTest::keyClick(week.titleField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !week.titleField()->isVisible(); }));
    EXPECT_EQ(column(thisWeek).column().title, QStringLiteral("This Week"));

    // A card of In Progress carried by the pointer over Done: Done lights up
    // in lime, and the dragged picture follows the pointer.
    ColumnView& doneView = column(done);
    QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
    QTest::mouseMove(tile, tile->rect().center() + QPoint(0, QApplication::startDragDistance() + 4));
    ASSERT_TRUE(CardDragSession::active());
    const QPoint overDone = doneView.mapTo(window.get(), QPoint(doneView.width() / 2, 420));
    QTest::mouseMove(window.get(), overDone);
    ASSERT_TRUE(waitUntil([&] { return doneView.highlightProgress() == 1.0; }));
    EXPECT_TRUE(doneView.model().drop().isCardDropTargeted());
    const QImage overDonePicture = settledGrab(*window);
    save(overDonePicture, "board-drop-on-done-" + scheme());
    EXPECT_COLOR_NEAR(overDonePicture.pixelColor(overDone + QPoint(0, -150)),
                      faded(Theme::accentWash().resolved(), 0.55, Theme::subtleSurface().resolved()));

    // Over the Inbox the card is refused: no highlight, no marker, and
    // Done's highlight is gone.
    ColumnView& inboxView = column(inbox);
    QTest::mouseMove(window.get(), inboxView.mapTo(window.get(), QPoint(inboxView.width() / 2, 420)));
    EXPECT_EQ(CardDragSession::active()->target(), &inboxView);
    ASSERT_TRUE(waitUntil([&] { return doneView.highlightProgress() == 0.0; }));
    EXPECT_FALSE(inboxView.model().drop().isCardDropTargeted());
    EXPECT_EQ(inboxView.highlightProgress(), 0.0);
    EXPECT_FALSE(inboxView.list()->dropMarker());
    const QImage refused = settledGrab(*window);
    save(refused, "board-drop-refused-inbox-" + scheme());
    EXPECT_NE(refused, overDonePicture);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, inboxView.mapTo(window.get(), QPoint(inboxView.width() / 2, 420)));
    EXPECT_EQ(store->cardsByColumn().value(inProgress).size(), 3) << "nothing moved";
}

// The pointer's other finds on the board: the pencil of a column title under
// it, a tile's priority menu opened from its dot, and its context menu with
// "Move to" opened.
TEST_P(BoardScreenshots, TitlePencilPriorityMenuAndMoveTo) {
    setUpLook(GetParam());
    seedBoard();
    showBoard();
    waitForTheShine();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The pointer comes into the window first, as a hand moves it.
    QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() - 40));

    ColumnView& week = column(thisWeek);
    const QImage resting = settledGrab(*window);
    QTest::mouseMove(window.get(), week.titleButton()->mapTo(window.get(), week.titleButton()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return week.titleButton()->isHovered(); }));
    const QImage pencil = settledGrab(*window);
    EXPECT_NE(pencil, resting) << "no pencil came";
    save(pencil, "board-column-title-hover-" + scheme());

    // The window's picture with the menus that popped up over it.
    const auto withMenus = [&](const QList<QMenu*>& menus) {
        QImage image = settledGrab(*window);
        QPainter painter(&image);
        for (QMenu* menu : menus)
            painter.drawImage(window->mapFromGlobal(menu->pos()), menu->grab().toImage());
        return image;
    };

    ColumnView& progress = column(inProgress);
    const QString id = store->cardsByColumn().value(inProgress).last().id;
    CardView* tile = progress.list()->tileFor(id);
    ASSERT_TRUE(tile);
    QTest::mouseMove(window.get(), tile->mapTo(window.get(), tile->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return tile->hoverLift() == 1.0 && tile->priorityDot(); }));
    PriorityDot* dot = tile->priorityDot();
    QTest::mouseMove(window.get(), dot->mapTo(window.get(), dot->rect().center()));
    QTest::mouseClick(dot, Qt::LeftButton);
    QMenu* priorities = dot->priorityMenu();
    ASSERT_TRUE(waitUntil([&] { return priorities->isVisible(); }));
    save(withMenus({priorities}), "board-priority-menu-" + scheme());
    priorities->close();
    ASSERT_TRUE(waitUntil([&] { return !priorities->isVisible(); }));

    // Through the window, as the platform delivers it: the press of the
    // right button brings the context menu.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, tile->mapTo(window.get(), tile->rect().center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = tile->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        return menu && menu->isVisible();
    }));
    QAction* moveTo = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Move to")
            moveTo = action;
    ASSERT_TRUE(moveTo && moveTo->menu());
    QTest::mouseMove(menu, menu->actionGeometry(moveTo).center());
    ASSERT_TRUE(waitUntil([&] { return moveTo->menu()->isVisible(); }, 3000));
    QStringList targets;
    for (QAction* action : moveTo->menu()->actions())
        targets << action->text();
    EXPECT_EQ(targets, (QStringList{"This Week", "Done"}));
    save(withMenus({menu, moveTo->menu()}), "board-card-menu-move-to-" + scheme());
    menu->close();
    // Left over the board's empty corner: the next case's window opens under
    // the pointer, and a tile there would start hovered.
    QTest::mouseMove(window.get(), QPoint(window->width() - 10, window->height() - 10));
}

// An accepted suggestion lands in This Week with a spray over its list,
// pictured a third of a second into the burst with time held there.
TEST_P(BoardScreenshots, AnAcceptedSuggestionCelebratesInTheColumnItLandsIn) {
    setUpLook(GetParam());
    seedBoard();
    showBoard();
    waitForTheShine();
    double now = Clock::now();
    Clock::setSourceForTesting([&] { return now; });
    store->acceptCard("S1");
    ColumnView& week = column(thisWeek);
    ASSERT_TRUE(waitUntil([&] { return week.spray()->activeBursts() == 1; }));
    EXPECT_EQ(column(inbox).spray()->activeBursts(), 0);
    ASSERT_TRUE(waitUntil([&] { return week.list()->tileFor("S1") != nullptr; }));
    now += 0.3;
    EXPECT_TRUE(week.spray()->isVisible());
    save(settledGrab(*window), "board-accept-celebration-" + scheme());
    now += ParticleSpray::lifetime();
    EXPECT_TRUE(waitUntil([&] { return week.spray()->activeBursts() == 0; }));
    Clock::setSourceForTesting({});
}

INSTANTIATE_TEST_SUITE_P(Appearances, BoardScreenshots,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light), [](const auto& info) {
                             return std::string(info.param == ColorScheme::dark ? "dark" : "light");
                         });
