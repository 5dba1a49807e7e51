// The About window's content is taller than the window: its scroll bar is
// drawn at rest, where the program's other bars show only while scrolling.
#include "support/TestUtil.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/profile/AboutView.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantle;

namespace {

int channelDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of the bar's strip, in the window as drawn, that stand out from the
// window's background just beside the strip.
int inkInBar(QWidget& window, QScrollBar* bar) {
    const QImage shown = window.grab().toImage();
    const QRect strip(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    int ink = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        const QColor beside = shown.pixelColor(strip.left() - 3, y);
        for (int x = strip.left(); x <= strip.right(); ++x)
            ink += channelDistance(shown.pixelColor(x, y), beside) > 30;
    }
    return ink;
}

class AboutScrollBar : public ::testing::TestWithParam<ColorScheme> {};

TEST_P(AboutScrollBar, ShowsAtRestWhileTheContentIsCut) {
    Fonts::installApplicationFont();
    Appearance::shared().setScheme(GetParam());
    // An area with the program's overlay bar, shown with the About: its bar
    // flashes as it appears, then fades.
    QScrollArea overlay;
    auto* tall = new QWidget;
    tall->setMinimumSize(200, 2000);
    overlay.setWidget(tall);
    overlay.resize(240, 300);
    AboutView about(std::nullopt, [](const QUrl&) {});
    overlay.show();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    QScrollBar* bar = about.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; })) << "the content fits: nothing to show";
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return inkInBar(overlay, overlay.verticalScrollBar()) == 0; }, 15000))
        << "the overlay bar never faded";
    // Never scrolled, never hovered, its flash over: the About's bar shows.
    EXPECT_GT(inkInBar(about, bar), bar->height() / 4) << "the bar is not seen";
    Appearance::shared().setScheme(ColorScheme::dark);
}

INSTANTIATE_TEST_SUITE_P(Appearances, AboutScrollBar, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
