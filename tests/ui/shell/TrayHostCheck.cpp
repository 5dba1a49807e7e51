// The tray item under a real X server with a tray host (trayer, from Debian):
// the item appears, and its image carries the overdue dot only while a card
// is overdue.
#include "ui/components/Theme.h"
#include "ui/shell/MenuBarIcon.h"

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

TEST(TrayHost, ItemShowsWithAndWithoutTheDot) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server";
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (trayer.isEmpty())
        GTEST_SKIP() << "no tray host (trayer) installed";
    QProcess host;
    host.start(trayer, {"--edge", "top", "--align", "right", "--width", "10", "--height", "32", "--tint", "0xffffff",
                        "--transparent", "false"});
    ASSERT_TRUE(host.waitForStarted(5000));
    const bool available = test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    ASSERT_TRUE(available);

    QSystemTrayIcon tray;
    tray.setIcon(QIcon(MenuBarIcon::render(0, Qt::black)));
    tray.show();
    ASSERT_TRUE(test::waitUntil([&] { return tray.geometry().isValid() && !tray.geometry().isEmpty(); }, 10000));
    QTest::qWait(500);
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
    QDir().mkpath(dir);
    auto grab = [&tray] { return QGuiApplication::primaryScreen()->grabWindow(0, tray.geometry().x(), tray.geometry().y(),
                                                                        tray.geometry().width(), tray.geometry().height())
                              .toImage(); };
    auto redPixels = [](const QImage& image) {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    const QImage plain = grab();
    plain.save(dir + "tray-x11-no-dot-light.png");
    EXPECT_EQ(redPixels(plain), 0);

    tray.setIcon(QIcon(MenuBarIcon::render(4, Qt::black)));
    QTest::qWait(800);
    const QImage dotted = grab();
    dotted.save(dir + "tray-x11-dot-light.png");
    EXPECT_GT(redPixels(dotted), 4);

    tray.hide();
    host.terminate();
    host.waitForFinished(5000);
}
