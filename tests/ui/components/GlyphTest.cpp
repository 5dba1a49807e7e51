#include "ui/components/ProgressIndicator.h"
#include "ui/components/ShortcutText.h"
#include "ui/components/VantleGlyph.h"
#include "ui/components/VantleMenuBarIcon.h"
#include "ui/components/VantleSpinner.h"

#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace vantle;

namespace {

TEST(VantleGlyph, PathFitsItsRectangleAxisByAxis) {
    const QPainterPath grid = VantleGlyph::path(QRectF(0, 0, 24, 24));
    // Upper: move, curve, four lines, curve, two lines; sole: move, three
    // lines; lace: move, line. A curve takes three elements.
    ASSERT_EQ(grid.elementCount(), (1 + 3 + 4 + 3 + 2) + (1 + 3) + (1 + 1));
    EXPECT_EQ(QPointF(grid.elementAt(0)), QPointF(2, 16));
    // The lace is the last stroke.
    EXPECT_EQ(QPointF(grid.elementAt(grid.elementCount() - 2)), QPointF(9, 12));
    EXPECT_EQ(QPointF(grid.elementAt(grid.elementCount() - 1)), QPointF(10.5, 9));
    EXPECT_TRUE(grid.elementAt(grid.elementCount() - 2).isMoveTo());

    const QPainterPath wide = VantleGlyph::path(QRectF(10, 20, 48, 24));
    EXPECT_EQ(QPointF(wide.elementAt(0)), QPointF(14, 36));
    EXPECT_EQ(QPointF(wide.elementAt(wide.elementCount() - 1)), QPointF(10 + 21, 20 + 9));
}

TEST(VantleGlyph, MarkStrokeIsOnePointSevenGridUnits) {
    EXPECT_DOUBLE_EQ(VantleGlyph::markPen(24, Qt::black).widthF(), 1.7);
    EXPECT_DOUBLE_EQ(VantleGlyph::markPen(48, Qt::black).widthF(), 3.4);
    EXPECT_EQ(VantleGlyph::markPen(48, Qt::black).capStyle(), Qt::RoundCap);
    EXPECT_EQ(VantleGlyph::markPen(48, Qt::black).joinStyle(), Qt::RoundJoin);
}

TEST(VantleMenuBarIcon, DrawsTheGlyphUprightAndNothingWithoutAPainter) {
    EXPECT_FALSE(VantleMenuBarIcon::draw(nullptr, QRectF(0, 0, 22, 22)));
    EXPECT_TRUE(VantleMenuBarIcon::icon().isMask());
    const QPixmap pixmap = VantleMenuBarIcon::icon().pixmap(QSize(22, 22));
    ASSERT_EQ(pixmap.size(), QSize(22, 22));
    const QImage image = pixmap.toImage();
    // The sole runs along grid y 18 (16.5 px down) and nothing is drawn in
    // the top rows, above the upper.
    EXPECT_GT(image.pixelColor(11, 16).alpha(), 128);
    for (int x = 0; x < 22; ++x)
        EXPECT_EQ(image.pixelColor(x, 2).alpha(), 0);
    // Its stroke is 22 / 16 = 1.375 wide: solid at the sole's centre line,
    // clear in the gap up to the upper's bottom edge and below the sole.
    EXPECT_EQ(image.pixelColor(11, 14).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 19).alpha(), 0);
}

TEST(VantleSpinner, TurnsOnceEveryOnePointTwoSecondsOnceShown) {
    VantleSpinner spinner(24, ThemeColor::fixed(Qt::black));
    EXPECT_FALSE(spinner.isRotating());
    QElapsedTimer clock;
    spinner.show();
    clock.start();
    EXPECT_TRUE(spinner.isRotating());
    for (int sample = 0; sample < 4; ++sample) {
        test::spin(350);
        // Constant speed: the angle is the elapsed share of 1.2 s, within a
        // few frames.
        const double expected = std::fmod(clock.elapsed() * 360.0 / VantleSpinner::kTurnMs, 360.0);
        double difference = std::abs(spinner.angle() - expected);
        difference = std::min(difference, 360.0 - difference);
        EXPECT_LT(difference, 45.0) << spinner.angle() << " vs " << expected;
    }
    EXPECT_GT(clock.elapsed(), VantleSpinner::kTurnMs); // went past a full turn and kept going
    EXPECT_TRUE(spinner.isRotating());
}

// The small progress indicator steps from spoke to spoke: it is painted
// when it steps, not at every frame of its turn (it turns beside streams).
TEST(ProgressIndicator, IsPaintedOnlyWhenItSteps) {
    ProgressIndicator indicator(ThemeColor::fixed(Qt::black));
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    indicator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));
    test::spin(50);
    indicator.installEventFilter(&paints);
    int spoke = indicator.leadingSpoke();
    int steps = 0;
    QElapsedTimer clock;
    clock.start();
    while (steps < 6 && clock.elapsed() < 10000) {
        test::spin(5);
        if (indicator.leadingSpoke() != spoke) {
            spoke = indicator.leadingSpoke();
            ++steps;
        }
    }
    ASSERT_EQ(steps, 6) << "it did not turn";
    EXPECT_GE(paints.count, 3) << "its steps were not shown";
    EXPECT_LE(paints.count, steps + 2) << "painted between its steps";
}

TEST(ShortcutText, ModifierGlyphsShowAsNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"⌘K", "Ctrl+K"},
        {"⇧⌘N", "Ctrl+Shift+N"},
        {"⌥⌘F", "Ctrl+Alt+F"},
        {"⌃⌥S", "Ctrl+Alt+S"},
        {"⌘", "Ctrl"},
        {"⌃", "Ctrl"},
        {"⌥", "Alt"},
        {"⇧", "Shift"},
        {"Press ⌘K to search", "Press Ctrl+K to search"},
        {"⌘ then K", "Ctrl then K"},
        {"Esc", "Esc"},
    };
    for (const auto& [keys, shown] : cases)
        EXPECT_EQ(ShortcutText::forDisplay(QString::fromUtf8(keys)), QString::fromUtf8(shown)) << keys;
}

} // namespace
