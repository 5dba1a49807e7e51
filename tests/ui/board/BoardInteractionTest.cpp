// The board offscreen: composer and rename by keyboard, the delete
// confirmation, card drags through synthetic drag events, tile clicks and
// menus, the scan button.
#include "BoardGuiFixture.h"

#include "ui/board/AddColumnButton.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/board/CardDragPreview.h"
#include "ui/board/CardDragSession.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/board/ScanningOverlay.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"
#include "ui/effects/ParticleSpray.h"

#include "model/DueDate.h"
#include "platform/Clock.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The names of an accessible element's children, as a screen reader walks them.
QStringList childNames(QObject* object) {
    QStringList names;
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    for (int i = 0; element && i < element->childCount(); ++i) {
        if (QAccessibleInterface* child = element->child(i))
            names << child->text(QAccessible::Name);
    }
    return names;
}

// A menu entry's text as the menu draws it: "&&" is a "&", a lone "&"
// only marks the mnemonic.
QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                shown += text.at(++i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

QStringList titles(const BoardStore& store, const QString& column) {
    QStringList out;
    for (const Card& card : store.cardsByColumn().value(column))
        out << card.title;
    return out;
}

} // namespace

TEST_F(BoardGui, ComposerReturnAddsTrimmedCardsAndEmptyReturnCloses) {
    show();
    ColumnView& week = column(thisWeek);
    ASSERT_TRUE(week.footButton()->isVisible());
    EXPECT_TRUE(week.emptyStateLabel()->isVisible());
    EXPECT_EQ(week.emptyStateLabel()->text(), QStringLiteral("No cards yet"));
    QTest::mouseClick(week.footButton(), Qt::LeftButton);
    ASSERT_TRUE(week.composer()->isVisible());
    EXPECT_FALSE(week.emptyStateLabel()->isVisible());
    EXPECT_FALSE(week.footButton()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return window->focusWidget() == week.composerField(); }));

    QTest::keyClicks(week.composerField(), QStringLiteral("  Buy  "));
    EXPECT_TRUE(week.composerAddButton()->isEnabled());
    QTest::keyClick(week.composerField(), Qt::Key_Return);
    EXPECT_EQ(titles(*store, thisWeek), QStringList{"Buy"});
    EXPECT_TRUE(week.composer()->isVisible());
    EXPECT_TRUE(week.composerField()->text().isEmpty());
    EXPECT_FALSE(week.composerAddButton()->isEnabled());
    EXPECT_EQ(week.countLabel()->text(), QStringLiteral("1"));
    const QString id = store->cardsByColumn().value(thisWeek).first().id;
    ASSERT_TRUE(week.list()->tileFor(id));
    // The composer sits below the new card once the list has moved.
    ASSERT_TRUE(waitUntil([&] { return !week.list()->isAnimating(); }));
    EXPECT_GT(week.composer()->y(), week.list()->tileFor(id)->geometry().bottom() - CardView::kMargin);

    QTest::keyClick(week.composerField(), Qt::Key_Return);
    EXPECT_FALSE(week.composer()->isVisible());
    EXPECT_TRUE(week.footButton()->isVisible());
    EXPECT_EQ(titles(*store, thisWeek), QStringList{"Buy"});
}

TEST_F(BoardGui, EscapeClosesTheComposerAndTheHeaderButtonEmptiesIt) {
    show();
    ColumnView& week = column(thisWeek);
    QTest::mouseClick(week.addButton(), Qt::LeftButton);
    QTest::keyClicks(week.composerField(), QStringLiteral("draft"));
    QTest::mouseClick(week.addButton(), Qt::LeftButton);
    EXPECT_TRUE(week.composerField()->text().isEmpty());
    QTest::keyClicks(week.composerField(), QStringLiteral("other"));
    QTest::keyClick(week.composerField(), Qt::Key_Escape);
    EXPECT_FALSE(week.composer()->isVisible());
    EXPECT_TRUE(store->cardsByColumn().value(thisWeek).isEmpty());
    EXPECT_TRUE(week.emptyStateLabel()->isVisible());
}

TEST_F(BoardGui, ComposerRequestOpensTheNamedColumnEvenBeforeItIsShown) {
    store->setPendingComposerColumnId(inProgress);
    show();
    EXPECT_TRUE(column(inProgress).composer()->isVisible());
    EXPECT_FALSE(store->pendingComposerColumnId());
    EXPECT_FALSE(column(thisWeek).composer()->isVisible());
    store->openComposer();
    EXPECT_TRUE(column(thisWeek).composer()->isVisible());

    // A request naming the Inbox leaves the typed text of other columns,
    // opens the Inbox's composer and is cleared.
    QTest::keyClicks(column(thisWeek).composerField(), QStringLiteral("keep me"));
    store->setPendingComposerColumnId(inbox);
    EXPECT_TRUE(column(inbox).composer()->isVisible());
    EXPECT_FALSE(store->pendingComposerColumnId());
    EXPECT_EQ(column(thisWeek).composerField()->text(), QStringLiteral("keep me"));
}

TEST_F(BoardGui, TheMenusNewCardBringsItsColumnIntoView) {
    for (int i = 1; i <= 5; ++i)
        store->addColumn(QStringLiteral("Stage %1").arg(i));
    show(QSize(900, 700));
    auto* scroll = board->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QScrollBar* bar = scroll->horizontalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QWidget* field = column(thisWeek).composerField();
    const auto inView = [&] {
        const QRect shown(field->mapTo(scroll->viewport(), QPoint()), field->size());
        return scroll->viewport()->rect().contains(shown);
    };
    ASSERT_FALSE(inView()) << "the board did not scroll away from This Week";

    store->openComposer();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    QApplication::processEvents();
    EXPECT_TRUE(inView()) << "the composer took the keys out of view";
}

TEST_F(BoardGui, RenameCommitsOnReturnAndEscapeKeepsTheTitle) {
    show();
    ColumnView& week = column(thisWeek);
    QTest::mouseClick(week.titleButton(), Qt::LeftButton);
    ASSERT_TRUE(week.titleField()->isVisible());
    EXPECT_FALSE(week.titleButton()->isVisible());
    EXPECT_EQ(week.titleField()->text(), QStringLiteral("This Week"));
    week.titleField()->selectAll();
    QTest::keyClicks(week.titleField(), QStringLiteral("  Later "));
    QTest::keyClick(week.titleField(), Qt::Key_Return);
    EXPECT_EQ(store->columns()[1].title, QStringLiteral("Later"));
    EXPECT_FALSE(week.titleField()->isVisible());
    EXPECT_EQ(week.titleButton()->accessibleName(), QStringLiteral("Rename Later"));

    QTest::mouseClick(week.titleButton(), Qt::LeftButton);
    week.titleField()->selectAll();
    QTest::keyClicks(week.titleField(), QStringLiteral("Nope"));
    QTest::keyClick(week.titleField(), Qt::Key_Escape);
    EXPECT_EQ(store->columns()[1].title, QStringLiteral("Later"));
    EXPECT_FALSE(week.titleField()->isVisible());

    // The Inbox and Done titles are not editable.
    QTest::mouseClick(column(done).titleButton(), Qt::LeftButton);
    EXPECT_FALSE(column(done).titleField()->isVisible());
}

TEST_F(BoardGui, DeleteColumnAsksThroughTheStore) {
    store->renameColumn(thisWeek, QStringLiteral("Later"));
    show();
    std::unique_ptr<QMenu> menu(column(thisWeek).buildHeaderMenu(nullptr));
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QStringList({"Move left", "Move right", "-", "Rename column", "-", "Delete column"}));
    EXPECT_FALSE(actionNamed(menu.get(), "Move left")->isEnabled());
    EXPECT_TRUE(actionNamed(menu.get(), "Move right")->isEnabled());
    actionNamed(menu.get(), "Delete column")->trigger();
    ASSERT_TRUE(store->confirmRequest());
    EXPECT_EQ(store->confirmRequest()->title, QStringLiteral("Delete \u201CLater\u201D?"));
    EXPECT_EQ(store->columns().size(), 4);
    store->confirmRequest()->action();
    EXPECT_FALSE(board->columnView(thisWeek));

    std::unique_ptr<QMenu> inboxMenu(column(inbox).buildHeaderMenu(nullptr));
    EXPECT_TRUE(inboxMenu->isEmpty());
}

TEST_F(BoardGui, DraggingACardMovesItThroughTheStore) {
    addStored(thisWeek, {"A", "B", "C", "D"});
    addStored(inProgress, {"X"});
    show();
    ColumnView& week = column(thisWeek);
    const auto payload = CardDragPayload::make("X");

    EXPECT_TRUE(dragEnter(week, *payload, cardCenter(week, "C")));
    EXPECT_TRUE(week.model().drop().isCardDropTargeted());
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("C"));
    // The marker lies in the gap just above C.
    const auto marker = week.list()->dropMarkerRect();
    ASSERT_TRUE(marker);
    const QRect cTile = week.list()->tileFor("C")->geometry().adjusted(
        CardView::kMargin, CardView::kMargin, -CardView::kMargin, -CardView::kMargin);
    const QRect bTile = week.list()->tileFor("B")->geometry().adjusted(
        CardView::kMargin, CardView::kMargin, -CardView::kMargin, -CardView::kMargin);
    EXPECT_LT(marker->bottom(), cTile.top());
    EXPECT_GT(marker->top(), bTile.bottom());
    EXPECT_TRUE(waitUntil([&] { return week.highlightProgress() == 1.0; }));

    // Over the free area the marker stays where it was.
    EXPECT_TRUE(dragMove(week, *payload, freeArea(week)));
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("C"));
    dragLeave(week);
    EXPECT_FALSE(week.model().drop().isCardDropTargeted());
    EXPECT_FALSE(week.list()->dropMarker());
    EXPECT_TRUE(waitUntil([&] { return week.highlightProgress() == 0.0; }));

    dragEnter(week, *payload, freeArea(week));
    dragMove(week, *payload, cardCenter(week, "B"));
    EXPECT_TRUE(drop(week, *payload, cardCenter(week, "B")));
    EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "X", "B", "C", "D"}));
    EXPECT_TRUE(shownIds(inProgress).isEmpty());
    EXPECT_FALSE(week.list()->dropMarker());
    EXPECT_FALSE(week.model().drop().isCardDropTargeted());

    // Within the column, onto the free area: last.
    const auto a = CardDragPayload::make("A");
    dragEnter(week, *a, freeArea(week));
    EXPECT_TRUE(drop(week, *a, freeArea(week)));
    EXPECT_EQ(shownIds(thisWeek), QStringList({"X", "B", "C", "D", "A"}));
    store->finishPendingMoves();
    EXPECT_EQ(storedIds(thisWeek), QStringList({"X", "B", "C", "D", "A"}));
}

// The pointer itself: press on a tile, move past the drag distance, over
// another column's card, release. No platform drag loop runs.
TEST_F(BoardGui, MouseDragMovesTheCardWithAFloatingPreview) {
    addStored(thisWeek, {"A", "B"});
    addStored(inProgress, {"X", "Y"});
    show();
    ColumnView& week = column(thisWeek);
    ColumnView& progress = column(inProgress);
    CardView* x = progress.list()->tileFor("X");
    ASSERT_TRUE(x);
    const QPoint start = x->rect().center();
    QTest::mousePress(x, Qt::LeftButton, {}, start);
    QTest::mouseMove(x, start + QPoint(0, QApplication::startDragDistance() + 4));
    CardDragSession* session = CardDragSession::active();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->cardId(), QStringLiteral("X"));
    ASSERT_TRUE(session->preview());
    EXPECT_TRUE(session->preview()->isVisible());
    EXPECT_EQ(session->preview()->title(), shownCard("X")->title);
    EXPECT_FALSE(store->selectedCardId()); // a drag is not a click

    const QPoint overB = week.mapTo(window.get(), cardCenter(week, "B"));
    QTest::mouseMove(window.get(), overB);
    EXPECT_EQ(session->target(), &week);
    EXPECT_TRUE(week.model().drop().isCardDropTargeted());
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("B"));
    EXPECT_FALSE(progress.model().drop().isCardDropTargeted());
    // The preview follows the pointer.
    EXPECT_TRUE(session->preview()->geometry().contains(overB));

    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, overB);
    EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "X", "B"}));
    EXPECT_EQ(shownIds(inProgress), QStringList{"Y"});
    EXPECT_FALSE(week.model().drop().isCardDropTargeted());
    EXPECT_FALSE(week.list()->dropMarker());
    EXPECT_TRUE(waitUntil([] { return !CardDragSession::active(); }));
    EXPECT_TRUE(waitUntil([&] { return !window->findChild<QWidget*>(QStringLiteral("cardDragPreview")); }));

    // Escape ends a drag without moving anything; the Inbox shows nothing.
    CardView* y = progress.list()->tileFor("Y");
    QTest::mousePress(y, Qt::LeftButton, {}, y->rect().center());
    QTest::mouseMove(y, y->rect().center() + QPoint(0, QApplication::startDragDistance() + 4));
    ASSERT_TRUE(CardDragSession::active());
    ColumnView& inboxView = column(inbox);
    QTest::mouseMove(window.get(), inboxView.mapTo(window.get(), QPoint(inboxView.width() / 2, 200)));
    EXPECT_EQ(CardDragSession::active()->target(), &inboxView);
    EXPECT_FALSE(inboxView.model().drop().isCardDropTargeted());
    QTest::mouseMove(window.get(), week.mapTo(window.get(), freeArea(week)));
    EXPECT_TRUE(week.model().drop().isCardDropTargeted());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(week.model().drop().isCardDropTargeted());
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, week.mapTo(window.get(), freeArea(week)));
    EXPECT_EQ(shownIds(inProgress), QStringList{"Y"});
    EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "X", "B"}));
}

TEST_F(BoardGui, ForeignTextAndUnknownIdsAreTakenAndMoveNothing) {
    addStored(thisWeek, {"A", "B"});
    show();
    ColumnView& week = column(thisWeek);
    QMimeData foreign;
    foreign.setText(QStringLiteral("Shopping list\nmilk"));
    const auto unknown = CardDragPayload::make(QStringLiteral("no such card"));
    for (const QMimeData* data : {static_cast<const QMimeData*>(&foreign), static_cast<const QMimeData*>(unknown.get())}) {
        SCOPED_TRACE(data == &foreign ? "another program's text" : "an unknown id");
        EXPECT_TRUE(dragEnter(week, *data, cardCenter(week, "B")));
        EXPECT_TRUE(week.model().drop().isCardDropTargeted());
        EXPECT_TRUE(drop(week, *data, cardCenter(week, "B")));
        EXPECT_FALSE(week.model().drop().isCardDropTargeted()); // the drag is over
        EXPECT_FALSE(week.list()->dropMarker());
        EXPECT_EQ(shownIds(thisWeek), QStringList({"A", "B"}));
    }
    // Data that carries no text at all is not taken.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("png"));
    EXPECT_FALSE(dragEnter(week, image, cardCenter(week, "B")));
}

TEST_F(BoardGui, TheInboxRefusesDropsWithNoHighlight) {
    addStored(inbox, {"I"});
    addStored(thisWeek, {"A"});
    show();
    ColumnView& inboxView = column(inbox);
    const auto payload = CardDragPayload::make("A");
    EXPECT_FALSE(dragEnter(inboxView, *payload, cardCenter(inboxView, "I")));
    EXPECT_FALSE(dragMove(inboxView, *payload, cardCenter(inboxView, "I")));
    settle();
    EXPECT_DOUBLE_EQ(inboxView.highlightProgress(), 0.0);
    EXPECT_FALSE(inboxView.list()->dropMarker());
    EXPECT_FALSE(drop(inboxView, *payload, cardCenter(inboxView, "I")));
    EXPECT_EQ(shownIds(inbox), QStringList{"I"});
    EXPECT_EQ(shownIds(thisWeek), QStringList{"A"});
}

TEST_F(BoardGui, TileClicksSelectAndTheMenuMovesAndDeletes) {
    addStored(thisWeek, {"A", "B"});
    show();
    ColumnView& week = column(thisWeek);
    CardView* tile = week.list()->tileFor("A");
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("A"));
    EXPECT_TRUE(tile->context().selected);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    EXPECT_FALSE(store->selectedCardId());
    EXPECT_FALSE(tile->context().selected);

    // The checkbox toggles done without selecting.
    QTest::mouseClick(tile->doneCheckbox(), Qt::LeftButton);
    EXPECT_TRUE(shownCard("A")->isDone);
    EXPECT_FALSE(store->selectedCardId());

    // A column whose title holds "&" is listed as it is named.
    store->addColumn(QStringLiteral("R&D"));
    std::unique_ptr<QMenu> menu(tile->buildContextMenu(nullptr));
    QMenu* moveTo = actionNamed(menu.get(), "Move to")->menu();
    QStringList targets;
    for (QAction* action : moveTo->actions())
        targets << shownText(action->text());
    EXPECT_EQ(targets, QStringList({"In Progress", "Done", "R&D"}));
    actionNamed(moveTo, "Done")->trigger();
    EXPECT_EQ(shownIds(done), QStringList{"A"});
    EXPECT_EQ(shownIds(thisWeek), QStringList{"B"});

    CardView* bTile = week.list()->tileFor("B");
    std::unique_ptr<QMenu> bMenu(bTile->buildContextMenu(nullptr));
    actionNamed(bMenu.get(), "Delete")->trigger();
    EXPECT_FALSE(shownCard("B"));
    EXPECT_TRUE(week.emptyStateLabel()->isVisible());
}

TEST_F(BoardGui, TilesTakeFocusOpenByKeyOrDefaultActionAndNameTheirMarks) {
    addStored(thisWeek, {"A"});
    Card meeting = makeCard("G", thisWeek, 1);
    meeting.source = CardSource::granola;
    meeting.dueDate = QStringLiteral("2026-12-20");
    Card decision = makeCard("D", thisWeek, 2);
    decision.cardType = CardType::decision;
    ASSERT_TRUE(store->addCard(meeting));
    ASSERT_TRUE(store->addCard(decision));
    show();
    CardListView* list = column(thisWeek).list();
    CardView* tile = list->tileFor("A");
    ASSERT_TRUE(tile);

    // Tab reaches the tile; Return toggles the selection like a click.
    EXPECT_TRUE(tile->focusPolicy() & Qt::TabFocus);
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    QTest::keyClick(tile, Qt::Key_Return);
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("A"));
    QTest::keyClick(tile, Qt::Key_Space);
    EXPECT_FALSE(store->selectedCardId());

    // A screen reader's default action does the same.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
    ASSERT_TRUE(element && element->actionInterface());
    EXPECT_EQ(element->text(QAccessible::Name), tile->card().title);
    ASSERT_TRUE(
        element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(store->selectedCardId(), QStringLiteral("A"));

    // The drawn marks are read out with their texts, and only where shown.
    const struct {
        const char* id;
        QStringList marks;
    } cases[] = {
        {"A", {}},
        {"G", {"From Granola"}},
        {"D", {"Decision"}},
    };
    for (const auto& c : cases) {
        CardView* shown = list->tileFor(c.id);
        ASSERT_TRUE(shown) << c.id;
        QStringList found;
        for (const QString& name : childNames(shown)) {
            if (name == "From Granola" || name == "Decision")
                found << name;
        }
        EXPECT_EQ(found, c.marks) << c.id;
    }

    // The scanning notice is only drawn too.
    ScanningOverlay* overlay = board->scanningOverlay();
    overlay->setScanning(true);
    EXPECT_TRUE(childNames(overlay).contains(QString::fromUtf8("Scanning for tasks…")))
        << childNames(overlay).join('|').toStdString();
}

TEST_F(BoardGui, SuggestionsAcceptAndDismissFromTheInbox) {
    Card first = makeCard("S1", inbox);
    first.source = CardSource::granola;
    first.topicKey = QStringLiteral("  Roadmap ");
    Card second = makeCard("S2", inbox);
    second.source = CardSource::granola;
    ASSERT_TRUE(store->addCard(first));
    ASSERT_TRUE(store->addCard(second));
    show();
    ColumnView& inboxView = column(inbox);
    int sprays = 0;
    QObject::connect(&column(thisWeek), &ColumnView::acceptCelebration, [&] { ++sprays; });
    CardView* tile = inboxView.list()->tileFor("S1");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->look(), CardTileLook::inboxSuggestion);
    // A new suggestion shines when it comes on screen, right after the first frame.
    EXPECT_TRUE(waitUntil([&] { return tile->isShining(); }));
    EXPECT_FALSE(inboxView.addButton()->isVisible());
    EXPECT_FALSE(inboxView.footButton()->isVisible());
    QTest::mouseClick(tile->acceptButton(), Qt::LeftButton);
    EXPECT_EQ(shownIds(thisWeek), QStringList{"S1"});
    EXPECT_EQ(sprays, 1);
    EXPECT_EQ(column(thisWeek).spray()->activeBursts(), 1);
    EXPECT_EQ(column(inProgress).spray()->activeBursts(), 0);
    EXPECT_EQ(column(thisWeek).list()->tileFor("S1")->look(), CardTileLook::normal);

    QTest::mouseClick(inboxView.list()->tileFor("S2")->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(shownCard("S2"));
    EXPECT_EQ(inboxView.emptyStateLabel()->text(), QStringLiteral("Hit \"Get tasks\" to scan meetings"));
}

// The empty columns' lines are tertiary text, drawn on the list where they
// lie, in both appearances.
TEST_F(BoardGui, EmptyColumnLinesAreTertiary) {
    show();
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        QApplication::processEvents();
        for (const QString& id : {inbox, thisWeek, done}) {
            SCOPED_TRACE((id + (scheme == ColorScheme::dark ? " dark" : " light")).toStdString());
            QLabel* line = column(id).emptyStateLabel();
            ASSERT_TRUE(line->isVisible());
            const QColor shown = shownTextColor(line);
            const QColor tertiary = Theme::textTertiary().resolved(scheme);
            EXPECT_EQ(shown.name().toStdString(), tertiary.name().toStdString());
            EXPECT_EQ(shown.alpha(), tertiary.alpha());
        }
    }
}

TEST_F(BoardGui, NudgeTileKeepsItsLookAndWidgetAcrossReloads) {
    addStored(thisWeek, {"A"});
    Card nudge = makeCard("N", thisWeek, 1);
    nudge.isNudge = true;
    ASSERT_TRUE(store->addCard(nudge));
    show();
    CardListView* list = column(thisWeek).list();
    CardView* tile = list->tileFor("N");
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->look(), CardTileLook::nudge);

    // Another writer changes the other card, then the nudge itself.
    for (const char* id : {"A", "N"}) {
        db().dbQueue().write([id](db::Connection& conn) {
            conn.execute(QStringLiteral("UPDATE cards SET title = 'Changed elsewhere' WHERE id = ?"),
                         {QString::fromLatin1(id)});
        });
        reloadNow();
        EXPECT_EQ(list->tileFor("N"), tile) << id;
        EXPECT_EQ(tile->look(), CardTileLook::nudge) << id;
    }
    EXPECT_EQ(tile->card().title, QStringLiteral("Changed elsewhere"));
}

TEST_F(BoardGui, AddColumnFormTrimsAndCollapses) {
    show();
    AddColumnButton* add = board->addColumnButton();
    QTest::mouseClick(add->collapsedButton(), Qt::LeftButton);
    ASSERT_TRUE(add->field()->isVisible());
    EXPECT_EQ(window->focusWidget(), add->field());
    QTest::keyClicks(add->field(), QStringLiteral("   "));
    EXPECT_FALSE(add->addButton()->isEnabled());
    QTest::keyClick(add->field(), Qt::Key_Return);
    EXPECT_TRUE(add->field()->isVisible());
    add->field()->clear();
    QTest::keyClicks(add->field(), QStringLiteral("  Someday  "));
    QTest::keyClick(add->field(), Qt::Key_Return);
    EXPECT_EQ(store->columns().last().title, QStringLiteral("Someday"));
    EXPECT_FALSE(add->field()->isVisible());
    QApplication::processEvents(); // the strip lays out again
    ASSERT_EQ(board->columnViews().size(), 5);
    EXPECT_EQ(board->columnViews().last()->column().title, QStringLiteral("Someday"));
    // The new column sits just before the control.
    EXPECT_LT(board->columnViews().last()->geometry().right(), add->geometry().left());
}

// Columns added, renamed and deleted by keys alone: Return presses the
// focused button, what is typed goes to the field that opens, and the keys
// stay with the column (the new one, the renamed one, the deleted one's
// neighbour) rather than falling to whatever comes next in the window.
TEST_F(BoardGui, ColumnsAddedRenamedAndDeletedByKeysKeepTheKeys) {
    ButtonReturnKey::install(); // as the program has it
    show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto focus = [] { return QApplication::focusWidget(); };
    // Keys to whatever has them, one at a time, as typing sends them.
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            ASSERT_TRUE(focus());
            QTest::keyClick(focus(), c.toLatin1());
        }
    };
    // The keys moved to `widget`, as Tab moves them.
    const auto give = [&](QWidget* widget) {
        if (focus())
            focus()->clearFocus();
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
    };
    const auto press = [&](Qt::Key key) {
        ASSERT_TRUE(focus());
        QTest::keyClick(focus(), key);
        QApplication::processEvents();
    };

    AddColumnButton* add = board->addColumnButton();
    give(add->collapsedButton());
    press(Qt::Key_Return);
    EXPECT_EQ(focus(), add->field());
    type(QStringLiteral("Backlog A"));
    press(Qt::Key_Return);
    ASSERT_EQ(store->columns().last().title, QStringLiteral("Backlog A"));
    const QString backlog = store->columns().last().id;
    ColumnView* added = board->columnView(backlog);
    ASSERT_TRUE(added);
    EXPECT_TRUE(focus() && added->isAncestorOf(focus())) << "the keys left the new column";

    // Renamed: Return on its title, a new name, Return; then Escape.
    give(added->titleButton());
    press(Qt::Key_Return);
    ASSERT_EQ(focus(), added->titleField());
    added->titleField()->selectAll();
    type(QStringLiteral("Backlog B"));
    press(Qt::Key_Return);
    EXPECT_EQ(store->columns().last().title, QStringLiteral("Backlog B"));
    EXPECT_EQ(focus(), added->titleButton());
    press(Qt::Key_Return);
    type(QStringLiteral("Nope"));
    press(Qt::Key_Escape);
    EXPECT_EQ(store->columns().last().title, QStringLiteral("Backlog B"));
    EXPECT_EQ(focus(), added->titleButton());

    // An add given up with Escape leaves the keys on "Add column".
    give(add->collapsedButton());
    press(Qt::Key_Return);
    ASSERT_EQ(focus(), add->field());
    press(Qt::Key_Escape);
    EXPECT_EQ(focus(), add->collapsedButton());

    // A card composed by keys: the composer stays for the next card; closed
    // by Escape or an empty Return, it leaves the keys on "Add a card".
    ColumnView& week = column(thisWeek);
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
        give(week.footButton());
        press(Qt::Key_Return);
        // Scrolled to, then focused.
        ASSERT_TRUE(waitUntil([&] { return focus() == week.composerField(); }));
        type(QStringLiteral("Card by keys"));
        press(Qt::Key_Return);
        EXPECT_EQ(titles(*store, thisWeek).last(), QStringLiteral("Card by keys"));
        EXPECT_TRUE(waitUntil([&] { return focus() == week.composerField(); })) << "the composer let the keys go";
        press(closing);
        EXPECT_FALSE(week.composerField()->isVisible());
        EXPECT_EQ(focus(), week.footButton()) << (focus() ? focus()->accessibleName().toStdString() : "nothing");
    }

    // Deleted from its header: the next column's title has the keys, or,
    // for the last column, the one before; Done's title cannot be renamed
    // and is no stop: its "Add a card" has them.
    const struct {
        const char* what;
        QString deleted;
        QString keysTo;
        bool toTitle;
    } deletions[] = {
        {"a middle column", thisWeek, store->columns().at(2).id, true},
        {"the last column", backlog, store->columns().at(store->columns().size() - 2).id, false},
    };
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.what);
        ColumnView* doomed = board->columnView(d.deleted);
        ASSERT_TRUE(doomed);
        give(doomed->titleButton());
        std::unique_ptr<QMenu> menu(doomed->buildHeaderMenu(nullptr));
        actionNamed(menu.get(), "Delete column")->trigger();
        ASSERT_TRUE(store->confirmRequest());
        const ConfirmRequest request = *store->confirmRequest();
        store->setConfirmRequest(std::nullopt);
        request.action();
        QApplication::processEvents();
        ASSERT_FALSE(board->columnView(d.deleted));
        ColumnView* heir = board->columnView(d.keysTo);
        EXPECT_EQ(focus(), d.toTitle ? static_cast<QWidget*>(heir->titleButton())
                                     : static_cast<QWidget*>(heir->footButton()))
            << (focus() ? focus()->accessibleName().toStdString() : "nothing");
    }
}

TEST_F(BoardGui, ColumnHeightFollowsTheViewport) {
    show(QSize(900, 820));
    EXPECT_EQ(board->columnHeight(), 772);
    for (ColumnView* view : board->columnViews())
        EXPECT_EQ(view->height(), 772);
    // Wider than the window: the strip scrolls sideways.
    EXPECT_GT(board->scrollArea()->widget()->width(), board->scrollArea()->viewport()->width());
    board->setFixedHeight(30);
    QApplication::processEvents();
    EXPECT_LT(board->columnHeight(), 0);
    EXPECT_EQ(column(thisWeek).height(), 0);
}

TEST_F(BoardGui, ScanButtonConnectsOrScans) {
    int connects = 0;
    ScanMeetingsButton button(*store, [&] { ++connects; });
    button.show();
    EXPECT_EQ(button.captionLabel()->text(), QStringLiteral("Connect Granola"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Connect Granola in Profile to enable scanning"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(store->isScanningGranola());
    EXPECT_FALSE(button.badgeLabel()->isVisible());
}

// A tile handed card after card shows the due chip of those that have a
// date, with that card's label, and none for the others.
TEST_F(BoardGui, ATileShowsADueChipOnlyForADatedCard) {
    CardView tile(*store);
    tile.resize(260, 140);
    Card dated;
    dated.id = QStringLiteral("D");
    dated.title = QStringLiteral("Dated");
    dated.dueDate = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    Card undated = dated;
    undated.id = QStringLiteral("U");
    undated.dueDate.reset();
    Card later = dated;
    later.id = QStringLiteral("L");
    later.dueDate = QDate::currentDate().addDays(40).toString(Qt::ISODate);
    const auto shownChip = [&]() -> DueDateChip* {
        for (DueDateChip* chip : tile.findChildren<DueDateChip*>()) {
            if (chip->isVisibleTo(&tile))
                return chip;
        }
        return nullptr;
    };
    const struct {
        const Card* card;
        std::optional<QString> label;
    } steps[] = {
        {&undated, std::nullopt},
        {&dated, relativeDueLabel(*dated.dueDate, Clock::now(), DueCalendar::current())},
        {&undated, std::nullopt},
        {&later, relativeDueLabel(*later.dueDate, Clock::now(), DueCalendar::current())},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.card->id.toStdString());
        tile.setCard(*step.card, CardTileContext{}, nullptr);
        DueDateChip* chip = shownChip();
        ASSERT_EQ(chip != nullptr, step.label.has_value());
        if (chip) {
            ASSERT_TRUE(chip->model());
            EXPECT_EQ(chip->model()->label, *step.label);
            EXPECT_EQ(chip->size(), chip->sizeHint());
            EXPECT_GT(chip->width(), 0);
        }
    }
}

namespace {
// Who the widget stands for in the board's order: a card's id for a tile,
// else the object name or class of the control.
QString describe(QWidget* widget) {
    if (auto* tile = qobject_cast<CardView*>(widget))
        return QStringLiteral("card ") + tile->card().id;
    return QString::fromLatin1(widget->metaObject()->className());
}
} // namespace

// Tab walks the board as it is drawn: columns left to right, in each its
// cards top to bottom before the column's composer, and "Add column" last;
// tiles reused for other cards after a scroll take their new places.
TEST_F(BoardGui, TabGoesInScreenOrderAlsoAfterAScroll) {
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
    addStored(thisWeek, many);
    addStored(inProgress, {"P1", "P2"});
    show();
    settle();
    ColumnView& week = column(thisWeek);
    week.list()->verticalScrollBar()->setValue(week.list()->verticalScrollBar()->maximum() / 2);
    settle();

    const QList<QWidget*> order = board->focusOrder();
    ASSERT_FALSE(order.isEmpty());
    // Every stop is something that draws its focus: a scroll area holding
    // tiles is no stop of its own, where the keys would seem lost.
    for (QWidget* widget : order)
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(widget), nullptr) << describe(widget).toStdString();
    // "Add column" (or its own control) comes after every column's controls.
    const qsizetype addAt = order.indexOf(board->addColumnButton()) >= 0
                                ? order.indexOf(board->addColumnButton())
                                : order.size() - 1;
    const QList<ColumnView*> columns = board->columnViews();
    qsizetype lastOfColumns = -1;
    for (qsizetype i = 0; i < order.size(); ++i)
        for (ColumnView* view : columns)
            if (view->isAncestorOf(order[i]))
                lastOfColumns = std::max(lastOfColumns, i);
    EXPECT_LT(lastOfColumns, addAt);
    // Columns left to right.
    int previousColumn = -1;
    for (QWidget* widget : order) {
        for (int c = 0; c < columns.size(); ++c) {
            if (columns[c]->isAncestorOf(widget)) {
                EXPECT_GE(c, previousColumn) << describe(widget).toStdString();
                previousColumn = c;
            }
        }
    }
    // A header's controls left to right: the title before the add button.
    for (ColumnView* view : columns) {
        if (view->addButton()->isVisibleTo(board)) {
            EXPECT_LT(order.indexOf(view->titleButton()), order.indexOf(view->addButton()))
                << view->column().title.toStdString();
        }
    }
    // This Week's tiles in card order, its foot button after them.
    QStringList tiles;
    qsizetype lastTile = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (auto* tile = qobject_cast<CardView*>(order[i]); tile && week.isAncestorOf(tile)) {
            tiles << tile->card().id;
            lastTile = i;
        }
    }
    ASSERT_GE(tiles.size(), 3);
    QStringList sorted = tiles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tiles, sorted);
    EXPECT_LT(lastTile, order.indexOf(week.footButton()));

    // Real Tab presses walk the order as it stands before each press, from
    // the Inbox to "Add column"; a tile reached comes into view with the
    // ones after it, so Tab goes on to the column's last card.
    order.first()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList visited;
    for (int step = 0; step < 200; ++step) {
        QWidget* before = QApplication::focusWidget();
        const QList<QWidget*> was = board->focusOrder();
        const qsizetype at = was.indexOf(before);
        ASSERT_GE(at, 0) << step;
        if (at + 1 >= was.size())
            break;
        QTest::keyClick(before, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), was[at + 1])
            << describe(QApplication::focusWidget()).toStdString() << " after "
            << describe(before).toStdString();
        if (auto* tile = qobject_cast<CardView*>(QApplication::focusWidget());
            tile && week.isAncestorOf(tile))
            visited << tile->card().id;
    }
    EXPECT_EQ(QApplication::focusWidget(), board->focusOrder().last());
    ASSERT_FALSE(visited.isEmpty());
    // From the first card in view down to the last card, none skipped.
    EXPECT_EQ(visited.join(u' ').toStdString(),
              many.mid(many.indexOf(visited.first())).join(u' ').toStdString());
}

namespace {
// Tabs from the board's first stop to its last; each press must land on the
// next stop of the order as it stands before it. The stops reached.
QStringList tabAcross(BoardView& board) {
    QStringList reached;
    board.focusOrder().first()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int step = 0; step < 100; ++step) {
        QWidget* before = QApplication::focusWidget();
        const QList<QWidget*> was = board.focusOrder();
        const qsizetype at = was.indexOf(before);
        if (at < 0) {
            ADD_FAILURE() << "Tab left the board at " << describe(before).toStdString();
            break;
        }
        if (at + 1 >= was.size())
            break;
        QTest::keyClick(before, Qt::Key_Tab);
        QApplication::processEvents();
        if (QApplication::focusWidget() != was[at + 1]) {
            ADD_FAILURE() << describe(QApplication::focusWidget()).toStdString() << " after "
                          << describe(before).toStdString() << ", not "
                          << describe(was[at + 1]).toStdString();
            break;
        }
        reached << describe(was[at + 1]);
    }
    return reached;
}
} // namespace

// The order Tab follows is kept while the board stays as it is, and made
// again once it changes: a new card and a new column take their places.
TEST_F(BoardGui, TabOrderIsKeptUntilTheBoardChanges) {
    addStored(thisWeek, {"A", "B"});
    addStored(inProgress, {"X"});
    show();
    settle();
    tabAcross(*board);
    const int builds = board->tabOrderBuilds();
    EXPECT_GE(builds, 1);
    tabAcross(*board);
    EXPECT_EQ(board->tabOrderBuilds(), builds) << "made again with nothing changed";

    addStored(inProgress, {"Y"});
    store->addColumn(QStringLiteral("Later"));
    ASSERT_TRUE(waitUntil([&] { return store->columns().size() == 5; }, 5000));
    settle();
    const QStringList reached = tabAcross(*board);
    EXPECT_GT(board->tabOrderBuilds(), builds);
    EXPECT_EQ(reached.indexOf("card Y"), reached.indexOf("card X") + 3) << reached.join(", ").toStdString();
    ColumnView* later = nullptr;
    for (ColumnView* view : board->columnViews())
        if (view->column().title == QStringLiteral("Later"))
            later = view;
    ASSERT_TRUE(later);
    const QList<QWidget*> order = board->focusOrder();
    EXPECT_GT(order.indexOf(later->titleButton()), order.indexOf(column(done).footButton()));
    EXPECT_EQ(reached.size(), order.size() - 1);
}

// With no card open the arrows move the keyboard from tile to tile and
// open nothing; across columns to the same row or the last card.
TEST_F(BoardGui, ArrowsMoveBetweenTilesWithNoCardOpen) {
    addStored(thisWeek, {"A", "B", "C"});
    addStored(inProgress, {"X"});
    show();
    settle();
    CardView* a = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(a);
    a->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const struct {
        Qt::Key key;
        const char* to;
    } steps[] = {
        {Qt::Key_Down, "B"}, {Qt::Key_Down, "C"}, {Qt::Key_Down, "C"}, {Qt::Key_Right, "X"},
        {Qt::Key_Left, "A"}, {Qt::Key_Up, "A"},
    };
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QApplication::processEvents();
        auto* tile = qobject_cast<CardView*>(QApplication::focusWidget());
        ASSERT_TRUE(tile) << step.to;
        EXPECT_EQ(tile->card().id, QString::fromLatin1(step.to));
        EXPECT_FALSE(store->selectedCardId().has_value()) << step.to;
    }
}

// A card dragged to rest near the board's trailing edge scrolls the board
// until the far column comes into view.
TEST_F(BoardGui, ACardDragRestingNearTheEdgeScrollsTheBoard) {
    for (int i = 0; i < 4; ++i)
        store->addColumn(QStringLiteral("Extra %1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return store->columns().size() == 8; }, 5000));
    addStored(thisWeek, {"A"});
    show(QSize(900, 700));
    settle();
    QScrollBar* bar = board->scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    CardView* tile = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(tile);
    CardDragSession* session =
        CardDragSession::start("A", tile->card().title, tile, tile->mapToGlobal(tile->rect().center()));
    ASSERT_TRUE(session);
    QWidget* viewport = board->scrollArea()->viewport();
    const QPoint edge = viewport->mapToGlobal(QPoint(viewport->width() - 8, viewport->height() / 2));
    session->moveTo(edge);
    // Resting there, with no more moves, it goes on.
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 0; }, 5000));
    // Away from the edge it stops; back at it, it goes on to the end.
    session->moveTo(viewport->mapToGlobal(viewport->rect().center()));
    const int stopped = bar->value();
    spin(200);
    EXPECT_EQ(bar->value(), stopped);
    session->moveTo(edge);
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }, 10000)) << bar->value();
    session->cancel();
}
