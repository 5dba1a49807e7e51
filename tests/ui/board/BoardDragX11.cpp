// A card dragged with the real pointer on an X server (Xvfb): xdotool
// presses on a tile, moves over another column's card and releases.
#include "BoardGuiFixture.h"

#include "ui/board/CardDragSession.h"

#include <QProcess>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

// Blocks until the tool ends, so the test's own window handles no events meanwhile. False when the
// tool cannot start, runs past five seconds, crashes or exits with a non-zero code.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool movePointer(const QPoint& global) {
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

class BoardDragX11 : public BoardGui {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        // Comes after the check, so a skipped test sets up nothing here.
        BoardGui::SetUp();
    }
};

} // namespace

TEST_F(BoardDragX11, PointerDragsACardOntoAnotherColumnsCard) {
    addStored(thisWeek, {"A", "B"});
    addStored(inProgress, {"X"});
    show();
    window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    ColumnView& week = column(thisWeek);
    ColumnView& progress = column(inProgress);
    CardView* x = progress.list()->tileFor("X");
    ASSERT_TRUE(x);

    // Both are screen points, good only while the window and its tiles stay put, hence the wait
    // for exposure and the settling before them.
    const QPoint from = x->mapToGlobal(x->rect().center());
    const QPoint to = week.mapToGlobal(cardCenter(week, "B"));
    ASSERT_TRUE(movePointer(from));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // Moves in steps, as a hand would, each handled before the next.
    for (int step = 1; step <= 10; ++step) {
        // With a distance of (-300, 40), step 3 puts the pointer (-90, 12) from the start; step 10
        // lands exactly on B's centre.
        ASSERT_TRUE(movePointer(from + (to - from) * step / 10));
        spin(20);
    }
    // Pointer events come from the server in their own time, so the session is waited for, not
    // read at once.
    ASSERT_TRUE(waitUntil([&] { return CardDragSession::active() && CardDragSession::active()->target() == &week; }));
    EXPECT_TRUE(week.model().drop().isCardDropTargeted());
    EXPECT_EQ(week.list()->dropMarker(), QStringLiteral("B"));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // The marker named B, and the dropped card goes in front of the marked one: between A and B.
    EXPECT_TRUE(waitUntil([&] { return shownIds(thisWeek) == QStringList({"A", "X", "B"}); }))
        << shownIds(thisWeek).join(',').toStdString();
    EXPECT_TRUE(shownIds(inProgress).isEmpty());
    EXPECT_TRUE(waitUntil([] { return !CardDragSession::active(); }));
    EXPECT_FALSE(week.model().drop().isCardDropTargeted());
}
