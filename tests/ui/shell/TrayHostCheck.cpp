// The tray item under a real X server with a tray host (trayer, from Debian)
// on a light and on a dark panel: the item appears, its glyph in the colour
// the program picks for the panel, and its image carries the overdue dot
// only while a card is overdue.
#include "ui/components/Theme.h"
#include "ui/shell/MenuBarIcon.h"
#include "ui/shell/TrayHost.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle;

TEST(TrayHost, ItemShowsWithAndWithoutTheDotOnALightAndADarkPanel) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (trayer.isEmpty())
        GTEST_SKIP() << "no tray host (trayer) installed";
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
    QDir().mkpath(dir);
    auto redPixels = [](const QImage& image) {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    // The panel's own colour, painted opaque (no transparency: alpha 0).
    for (const auto& [appearance, tint] : {std::pair{"light", "0xffffff"}, {"dark", "0x1c1c1c"}}) {
        SCOPED_TRACE(appearance);
        const bool dark = QByteArray(appearance) == "dark";
        QProcess host;
        host.start(trayer, {"--edge", "top", "--align", "right", "--width", "10", "--height", "32", "--tint", tint,
                            "--transparent", "true", "--alpha", "0"});
        ASSERT_TRUE(host.waitForStarted(5000));
        ASSERT_TRUE(test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));

        QSystemTrayIcon tray;
        tray.setIcon(QIcon(MenuBarIcon::render(0, Qt::gray)));
        tray.show();
        ASSERT_TRUE(
            test::waitUntil([&] { return tray.geometry().isValid() && !tray.geometry().isEmpty(); }, 10000));
        QTest::qWait(500);
        auto grab = [&tray] {
            const QRect at = tray.geometry();
            return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        };
        // The glyph's colour as the program picks it from the panel.
        const QColor glyph = TrayHost::glyphColorOn(grab());
        EXPECT_EQ(glyph.name().toStdString(),
                  Theme::textPrimary().resolved(dark ? ColorScheme::dark : ColorScheme::light).name().toStdString());
        tray.setIcon(QIcon(MenuBarIcon::render(0, glyph)));
        QTest::qWait(800);
        const QImage plain = grab();
        plain.save(dir + "tray-x11-no-dot-" + appearance + ".png");
        EXPECT_EQ(redPixels(plain), 0);

        tray.setIcon(QIcon(MenuBarIcon::render(4, glyph)));
        QTest::qWait(800);
        const QImage dotted = grab();
        dotted.save(dir + "tray-x11-dot-" + appearance + ".png");
        EXPECT_GT(redPixels(dotted), 4);

        tray.hide();
        host.terminate();
        host.waitForFinished(5000);
        // The next host takes the tray only once this one has let it go.
        ASSERT_TRUE(test::waitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    }
}
