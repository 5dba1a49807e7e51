/*
 * Puts a real board on a test store and lets tests drive it without a platform drag loop. After
 * SetUp a test may fill the store, then calls show(), which builds the window and the board that
 * the column helpers read. Card and free-area points come out in the column's coordinates, the
 * same ones the drag helpers send.
 */
#pragma once

#include "store/StoreOpsFixture.h"
#include "support/TestUtil.h"
#include "ui/components/ComponentTestSupport.h"

#include "ui/board/BoardView.h"
#include "ui/board/CardDragPayload.h"
#include "ui/board/CardListView.h"
#include "ui/board/ColumnView.h"
#include "ui/effects/ReduceMotion.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <memory>

namespace vantle::test {

// A loaded store with its board shown in a plain top-level window.
class BoardGui : public StoreOps {
public:
    void SetUp() override {
        StoreOps::SetUp();
        setUpLook(ColorScheme::dark);
        // Motion on, whatever the test machine's desktop says.
        ReduceMotion::shared().setDesktopAnimationsEnabled(true);
    }
    void TearDown() override {
        // The board was built on the store, so it goes before the store's own teardown.
        window.reset();
        StoreOps::TearDown();
    }

    BoardView& show(QSize size = QSize(1280, 820)) {
        // A second call replaces the window, and the earlier board is deleted with it as its
        // child.
        window = std::make_unique<Backdrop>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        board = new BoardView(*store, window.get());
        layout->addWidget(board);
        window->resize(size);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        return *board;
    }

    // Needs show() first and the id of a column on the board; a test that expects the column to be
    // gone asks board->columnView() instead.
    ColumnView& column(const QString& id) {
        ColumnView* view = board->columnView(id);
        EXPECT_TRUE(view);
        return *view;
    }

    // The centre of a card's tile in the column's coordinates.
    QPoint cardCenter(ColumnView& view, const QString& cardId) {
        CardView* tile = view.list()->tileFor(cardId);
        EXPECT_TRUE(tile) << cardId.toStdString();
        // A missing tile fails the test but lets it run on with the point (0, 0).
        return tile ? tile->mapTo(&view, tile->rect().center()) : QPoint();
    }

    // A point on the column's list below its last card.
    QPoint freeArea(ColumnView& view) {
        CardListView* list = view.list();
        // A list 300 wide and 500 high gives (150, 480), which is free only if the cards end above
        // it.
        return list->mapTo(&view, QPoint(list->width() / 2, list->height() - 20));
    }

    // Synthetic drag events, as the platform sends them to the column.
    bool dragEnter(ColumnView& view, const QMimeData& data, QPoint at) {
        // Goes first in a drag: QApplication passes later moves, leaves and drops to the widget
        // that accepted the enter, so after a refusal they reach no one and stay unaccepted.
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
    bool dragMove(ColumnView& view, const QMimeData& data, QPoint at) {
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
    void dragLeave(ColumnView& view) {
        QDragLeaveEvent event;
        QApplication::sendEvent(&view, &event);
    }
    bool drop(ColumnView& view, const QMimeData& data, QPoint at) {
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }

    // Lets animations (0.15 s) run out.
    static void settle(int ms = 250) { spin(ms); }

    static void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + name + QStringLiteral(".png"))) << name.toStdString();
    }

    std::unique_ptr<Backdrop> window;
    // Owned by the window through Qt's parent link; null until show().
    BoardView* board = nullptr;
};

} // namespace vantle::test
