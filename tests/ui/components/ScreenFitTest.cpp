#include "ui/components/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

TEST(ScreenFit, AFrameIsShrunkAndMovedOntoTheArea) {
    const QRect area(0, 30, 1600, 970);
    const struct {
        const char* what;
        QRect client;
        QMargins decoration;
        QRect fitted;
    } cases[] = {
        {"already inside", QRect(100, 100, 1400, 820), {}, QRect(100, 100, 1400, 820)},
        {"a frame saved at twice the scale", QRect(40, 40, 2800, 1640), {}, QRect(0, 30, 1600, 970)},
        {"past the right and bottom edges", QRect(1000, 600, 800, 500), {}, QRect(800, 500, 800, 500)},
        {"above and left of the area", QRect(-300, 0, 800, 500), {}, QRect(0, 30, 800, 500)},
        {"with a title bar and borders", QRect(0, 0, 1600, 1000), QMargins(1, 24, 1, 1), QRect(1, 54, 1598, 945)},
        {"off the screen altogether", QRect(5000, 4000, 400, 300), {}, QRect(1200, 700, 400, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScreenFit::fittedFrame(c.client, area, c.decoration), c.fitted);
    }
    // No area known: left alone.
    EXPECT_EQ(ScreenFit::fittedFrame(QRect(0, 0, 3000, 3000), QRect()), QRect(0, 0, 3000, 3000));
    EXPECT_EQ(ScreenFit::boundedSize(QSize(1100, 700), QSize(800, 470)), QSize(800, 470));
    EXPECT_EQ(ScreenFit::boundedSize(QSize(1100, 700), QSize(1600, 970)), QSize(1100, 700));
    // A minimum the room holds stays; one it cannot hold leaves a fifth of
    // the room free, so that the window can still be resized.
    EXPECT_EQ(ScreenFit::reachableMinimum(QSize(1100, 700), QSize(1364, 743)), QSize(1100, 700));
    EXPECT_EQ(ScreenFit::reachableMinimum(QSize(1100, 700), QSize(1090, 593)), QSize(872, 474));
}

// A window with a saved frame and a minimum larger than its screen comes
// back on the screen, its minimum no larger than the screen's free area; a
// window of fixed size keeps a fixed size.
TEST(ScreenFit, AShownWindowLiesOnItsScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    QWidget window;
    window.setMinimumSize(area.width() + 300, area.height() + 200);
    window.setGeometry(area.left() + 50, area.top() + 50, area.width() * 2, area.height() * 2);
    ScreenFit::keepOnScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // With its frame (the platform's decoration) around it.
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_LE(window.minimumWidth(), area.width());
    EXPECT_LE(window.minimumHeight(), area.height());

    QWidget fixed;
    fixed.setFixedSize(area.width() / 2, area.height() + 300);
    ScreenFit::keepOnScreen(fixed);
    fixed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixed));
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize());
    EXPECT_EQ(fixed.height(), area.marginsRemoved(ScreenFit::decoration(fixed)).height());
    EXPECT_EQ(fixed.width(), area.width() / 2);
    EXPECT_TRUE(area.contains(fixed.frameGeometry()));
}

// Content that decides its window's size hears the room first.
TEST(ScreenFit, TheContentHearsTheRoomBeforeTheWindowIsFitted) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    QWidget window;
    window.resize(200, 100);
    QSize heard;
    ScreenFit::keepOnScreen(window, [&](const QSize& room) { heard = room; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(heard, screen->availableGeometry().marginsRemoved(ScreenFit::decoration(window)).size());
}

} // namespace
