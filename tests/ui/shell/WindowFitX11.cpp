// Every top-level window of the built program on laptop and desktop screens
// at the desktop's scales, under openbox on an X server of the test's own:
// the first run, the shell it turns into, Settings, About and the capture
// window each lie whole on the screen with their frames, with a minimum size
// the screen can hold and still resize; About opens in the screen's centre.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace vantle;

namespace {

struct Fit {
    QSize screen;
    double scale;
};

std::string fitName(const ::testing::TestParamInfo<Fit>& info) {
    return QStringLiteral("screen%1x%2_scale%3")
        .arg(info.param.screen.width())
        .arg(info.param.screen.height())
        .arg(int(info.param.scale * 100))
        .toStdString();
}

class WindowFit : public test::OwnDesktop, public ::testing::WithParamInterface<Fit> {
protected:
    void SetUp() override {
        startDesktop(900, 1000, GetParam().screen);
        if (IsSkipped() || HasFatalFailure())
            return;
        env.insert("QT_SCALE_FACTOR", QString::number(GetParam().scale));
    }

    QRect screen() const { return QRect(QPoint(0, 0), screenSize); }

    // The minimum size `window` asks of the window manager (WM_NORMAL_HINTS,
    // device pixels); empty when it asks none.
    QSize minimumOf(const QString& window) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window.toUInt(), XCB_ATOM_WM_NORMAL_HINTS,
                                                    XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                                   nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 7 * 4)
            return {};
        const auto* hints = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        constexpr quint32 minimumGiven = 1u << 4;
        if (!(hints[0] & minimumGiven))
            return {};
        return QSize(int(hints[5]), int(hints[6]));
    }

    // What is wrong with where `window` is: its frame past the screen's
    // edge, or a minimum that fills the screen (the window could be neither
    // made smaller nor moved). Empty when it fits.
    QString misfit(const QString& window) {
        const QRect framed = frameArea(window);
        const QRect client = clientArea(window);
        if (framed.isEmpty() || framed == client)
            return QStringLiteral("not framed yet");
        if (!screen().contains(framed))
            return QStringLiteral("frame %1,%2 %3x%4 past the screen")
                .arg(framed.x())
                .arg(framed.y())
                .arg(framed.width())
                .arg(framed.height());
        const QSize minimum = minimumOf(window);
        const QSize frame = framed.size() - client.size();
        if (minimum.isValid() && (minimum.width() + frame.width() >= screenSize.width() ||
                                  minimum.height() + frame.height() >= screenSize.height()))
            return QStringLiteral("minimum %1x%2 fills the screen").arg(minimum.width()).arg(minimum.height());
        return {};
    }

    // What is wrong with the minimum of `window`, whose designed minimum is
    // `designed` (logical pixels): where the screen has room for it, that;
    // else one that leaves a tenth of the room, so the window can still be
    // made smaller and moved. Empty when it is right.
    QString minimumMisfit(const QString& window, const QSize& designed) {
        const QSize minimum = minimumOf(window);
        const QSize room = screenSize - (frameArea(window).size() - clientArea(window).size());
        const double scale = GetParam().scale;
        const auto allowed = [scale](int wanted, int free) {
            const int device = int(std::lround(wanted * scale));
            return device <= free ? device : int(free * 0.9);
        };
        if (!minimum.isValid())
            return QStringLiteral("no minimum");
        if (minimum.width() > allowed(designed.width(), room.width()) ||
            minimum.height() > allowed(designed.height(), room.height()))
            return QStringLiteral("minimum %1x%2 in a room of %3x%4")
                .arg(minimum.width())
                .arg(minimum.height())
                .arg(room.width())
                .arg(room.height());
        return {};
    }

    // Waits for `window` to settle where it fits (the program fits it once
    // more when its frame arrives); the last fault when it never does.
    QString settledMisfit(const QString& window) {
        QString fault;
        test::waitUntil(
            [&] {
                fault = misfit(window);
                return fault.isEmpty();
            },
            10000);
        return fault;
    }

    bool onboarded() {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        return defaults.boolValue("onboardingCompleted").value_or(false);
    }
};

TEST_P(WindowFit, EveryWindowLiesOnTheScreen) {
    QProcess* program = run("vantle", {});
    ASSERT_TRUE(program);
    const QString main = waitForWindow("^vantle$", 60000);
    ASSERT_FALSE(main.isEmpty()) << program->readAll().toStdString();
    EXPECT_EQ(settledMisfit(main), QString()) << "the first run's window";
    EXPECT_EQ(minimumMisfit(main, QSize(720, 560)), QString()) << "the first run's window";

    // Through the first run with its keys: Get started, Skip, Continue once
    // it opens, then the sign-in screen's skip; the shell comes in the same
    // window.
    for (const char* key : {"Return", "Escape"}) {
        ASSERT_TRUE(keys(main, key));
        test::spin(900);
    }
    test::spin(2200);
    ASSERT_TRUE(keys(main, "Return"));
    test::spin(1200);
    ASSERT_TRUE(keys(main, "Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return onboarded(); }, 10000)) << "the first run did not end";
    test::spin(1000);
    EXPECT_EQ(settledMisfit(main), QString()) << "the main window";
    EXPECT_EQ(minimumMisfit(main, QSize(1100, 700)), QString()) << "the main window";

    ASSERT_TRUE(keys(main, "ctrl+comma"));
    const QString settings = waitForWindow("^Settings$", 20000);
    ASSERT_FALSE(settings.isEmpty());
    EXPECT_EQ(settledMisfit(settings), QString()) << "Settings";
    ASSERT_TRUE(keys(settings, "Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return windowsNamed("^Settings$").isEmpty(); }, 10000));

    // About from the application menu, by keys.
    const QStringList before = programWindows();
    ASSERT_TRUE(keys(main, "F10"));
    ASSERT_FALSE(waitForNewWindow(before).isEmpty()) << "F10 opened no menu";
    test::spin(300);
    // Its item by its mnemonic: the menu may open with no item chosen.
    ASSERT_TRUE(xdo({"key", "a"}));
    const QString about = waitForWindow("^About vantle$", 20000);
    ASSERT_FALSE(about.isEmpty());
    EXPECT_EQ(settledMisfit(about), QString()) << "About";
    // Centred with its frame, which comes after the window is placed.
    QRect aboutFrame;
    test::waitUntil(
        [&] {
            aboutFrame = frameArea(about);
            return std::abs(aboutFrame.center().x() - screen().center().x()) <= 2 &&
                   std::abs(aboutFrame.center().y() - screen().center().y()) <= 2;
        },
        10000);
    EXPECT_LE(std::abs(aboutFrame.center().x() - screen().center().x()), 2) << ::testing::PrintToString(aboutFrame);
    EXPECT_LE(std::abs(aboutFrame.center().y() - screen().center().y()), 2) << ::testing::PrintToString(aboutFrame);
    ASSERT_TRUE(keys(about, "Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return windowsNamed("^About vantle$").isEmpty(); }, 10000));

    // The capture window, opened by the shortcut with text selected on the
    // desktop (PRIMARY, held by xclip).
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xclip is not installed: no selection for the capture";
    QProcess* selection = run("xclip", {"-selection", "primary", "-loops", "0", "-quiet"});
    ASSERT_TRUE(selection);
    selection->write("A line selected on the desktop");
    selection->closeWriteChannel();
    test::spin(500);
    ASSERT_TRUE(keys(main, "ctrl+alt+s"));
    const QString capture = waitForWindow("^Capture Snippet$", 20000);
    ASSERT_FALSE(capture.isEmpty()) << "the shortcut opened no capture window";
    EXPECT_EQ(settledMisfit(capture), QString()) << "the capture window";
    // Its title bar lies on the screen: it can be moved and closed.
    EXPECT_GE(frameArea(capture).top(), 0);
    // Save, the lime button of its footer, whole in the window however
    // little of the sheet above it shows: the rows of its lime fill, all of
    // its height, end above the window's bottom edge. A row of the fill is a
    // run of lime as wide as a button (the focus ring's lines are longer or
    // thinner).
    const QRect inside = clientArea(capture) & screen();
    const QImage seen = settledGrab(inside);
    const QColor lime(0xda, 0xff, 0x7d);
    const double scale = GetParam().scale;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < seen.height(); ++y) {
        int run = 0;
        bool button = false;
        for (int x = 0; x <= seen.width(); ++x) {
            const QColor c = x < seen.width() ? seen.pixelColor(x, y) : QColor(Qt::black);
            const bool isLime = std::abs(c.red() - lime.red()) + std::abs(c.green() - lime.green()) +
                                    std::abs(c.blue() - lime.blue()) < 24;
            if (isLime) {
                ++run;
                continue;
            }
            button = button || (run >= 30 * scale && run <= 160 * scale);
            run = 0;
        }
        if (button) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    // Pictured where the screen decides what shows: on the smallest screen at
    // each scale, and at 2x on each (elsewhere the window is whole and its
    // picture the same on every screen).
    if (GetParam().screen == QSize(1280, 800) || scale >= 2)
        save(seen, QStringLiteral("x11-capture-fit-%1").arg(fitName({GetParam(), 0}).c_str()));
    ASSERT_GE(top, 0) << "no Save button in sight";
    EXPECT_GE(bottom - top + 1, int(28 * scale)) << "Save shows " << bottom - top + 1 << " rows";
    EXPECT_LT(bottom, seen.height() - 4) << "Save runs past the window's bottom edge";
}

INSTANTIATE_TEST_SUITE_P(ScalesAndScreens, WindowFit,
                         ::testing::Values(Fit{{1280, 800}, 1}, Fit{{1280, 800}, 1.25}, Fit{{1280, 800}, 1.5},
                                           Fit{{1280, 800}, 2}, Fit{{1366, 768}, 1}, Fit{{1366, 768}, 1.25},
                                           Fit{{1366, 768}, 1.5}, Fit{{1366, 768}, 2}, Fit{{1920, 1080}, 1},
                                           Fit{{1920, 1080}, 1.25}, Fit{{1920, 1080}, 1.5},
                                           Fit{{1920, 1080}, 2}),
                         fitName);

} // namespace
