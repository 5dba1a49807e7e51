// Popovers on a real X server with and without a compositing manager
// (xcompmgr): see-through corners where a compositor blends them, the same
// rounded shape cut out of the screen where none runs; never black, and
// never a band of colour over what lies beside the arrow.
#include "support/TestUtil.h"
#include "ui/components/Appearance.h"
#include "ui/components/Compositing.h"
#include "ui/components/Fonts.h"
#include "ui/components/Popover.h"
#include "ui/components/Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// A window in a colour no popover uses, so what shows through is plain.
class Behind : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor("#3366cc")); }
};

QImage grabScreen(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

void save(const QImage& image, const QString& state, ColorScheme scheme) {
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
    QDir().mkpath(dir);
    EXPECT_TRUE(
        image.save(dir + "popover-" + state + (scheme == ColorScheme::dark ? "-dark.png" : "-light.png")));
}

int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST(PopoverOnX11, OpaqueWithoutACompositorTranslucentWithOne) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable("xcompmgr").isEmpty())
        GTEST_SKIP() << "xcompmgr is not installed";
    if (Compositing::isActive())
        GTEST_SKIP() << "a compositor already runs on this display";
    Fonts::installApplicationFont();

    Behind window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(40, 40, 520, 420);
    auto* anchor = new QPushButton(QStringLiteral("Due"), &window);
    anchor->setGeometry(200, 30, 120, 28);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QProcess compositor;
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        if (composited) {
            compositor.start(QStringLiteral("xcompmgr"), {});
            ASSERT_TRUE(compositor.waitForStarted(5000));
            ASSERT_TRUE(test::waitUntil([] { return Compositing::isActive(); }, 5000));
        }
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
            Appearance::shared().setScheme(scheme);
            auto* content = new QLabel(QStringLiteral("Today\nTomorrow\nNext week"));
            content->setFixedSize(180, 90);
            auto* popover = new Popover(anchor, content);
            popover->showBelowAnchor();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
            test::spin(600);
            EXPECT_EQ(popover->isTranslucent(), composited);
            const QRect area = popover->geometry();
            const QImage shot = grabScreen(area);
            save(shot, composited ? "composited" : "opaque", scheme);
            // Just inside the rounded top-left corner, and beside the arrow
            // along the whole top edge: the window below shows there.
            QList<QPoint> outside{QPoint(1, Popover::kArrowHeight + 1), QPoint(2, 1)};
            for (int x = 2; x < area.width() - 2; x += 8) {
                if (std::abs(x - area.width() / 2) > Popover::kArrowWidth)
                    outside << QPoint(x, 2);
            }
            for (const QPoint point : outside) {
                const QColor seen = shot.pixelColor(point);
                EXPECT_GT(colourDistance(seen, Qt::black), 40)
                    << "black corner at " << point.x() << "," << point.y();
                EXPECT_LE(colourDistance(seen, QColor("#3366cc")), 12)
                    << seen.name().toStdString() << " over what is below, at " << point.x() << ","
                    << point.y();
            }
            // The body itself is the surface colour either way.
            const QColor body = shot.pixelColor(area.width() / 2, area.height() - 20);
            EXPECT_LE(colourDistance(body, Theme::surface().resolved()), 12) << body.name().toStdString();
            popover->close();
            popover->deleteLater();
            test::spin(100);
        }
    }
    compositor.terminate();
    compositor.waitForFinished(5000);
}
