// The built program on an X server of this test's own, under a real window
// manager (openbox), driven with xdotool: a tray host started after the
// program gets the item, Alt+F opens File, Escape closes the settings window,
// Ctrl+Q ends the program from the settings window, from a dialog that
// blocks the main window and from a card's run panel, and the agent set-up
// sheet closed by the window manager opens again from the run button, each
// pictured in both appearances; and the capture window, pictured in each
// appearance.
#include "../../agents/AgentTestUtil.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "ui/components/Theme.h"
#include "ui/shell/ForcedOnboardingWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace vantle;

namespace {

class DesktopProgram : public test::OwnDesktop {
protected:
    void SetUp() override {
        startDesktop(150, 250, {"trayer"});
        if (IsSkipped() || HasFatalFailure())
            return;
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", true);
    }

    // The window manager's close (Alt+F4) of `window`, pressed once the
    // window manager has given it the focus: Alt+F4 closes the focused
    // window, and a busy machine gives the focus late. False when the
    // window never had the focus.
    bool closeFromWindowManager(const QString& window) {
        xdo({"windowactivate", "--sync", window});
        if (!test::waitUntil([&] { return xdotool({"getactivewindow"}) == window; }, 30000))
            return false;
        return xdo({"key", "--clearmodifiers", "alt+F4"});
    }

    // The window manager's allowed actions of `window` (an xdotool id) hold
    // one named `action` (e.g. "_NET_WM_ACTION_MAXIMIZE_VERT").
    bool allows(const QString& window, const char* action) {
        const xcb_atom_t wanted = test::internAtom(connection, action);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window.toUInt(),
                                                    test::internAtom(connection, "_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        if (!reply)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(atoms, atoms + count, wanted) != atoms + count;
    }

    // What `window` asks of the window manager, titled and closable only:
    // empty when its Motif hints name no minimise and no maximise function
    // and the window manager allows closing it but neither resizing nor
    // maximising (a window manager may keep minimising as its own policy).
    QStringList titleBarFaults(const QString& window) {
        QStringList faults;
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 15, "_MOTIF_WM_HINTS"), nullptr),
            &std::free);
        if (atom) {
            const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, window.toUInt(), atom->atom, atom->atom, 0, 5), nullptr),
                &std::free);
            if (reply && xcb_get_property_value_length(reply.get()) >= 12) {
                const auto* hints = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
                constexpr quint32 functionsGiven = 1, minimise = 8, maximise = 16, all = 1;
                if (!(hints[0] & functionsGiven) || (hints[1] & all))
                    faults << "every function";
                if (hints[1] & minimise)
                    faults << "asks for minimise";
                if (hints[1] & maximise)
                    faults << "asks for maximise";
            } else {
                faults << "no Motif hints";
            }
        }
        if (!allows(window, "_NET_WM_ACTION_CLOSE"))
            faults << "cannot be closed";
        for (const char* action :
             {"_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"})
            if (allows(window, action))
                faults << action;
        return faults;
    }

    static int lightPixels(const QImage& image) {
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                light += QColor(image.pixel(x, y)).lightness() > 200;
        return light;
    }
    static int darkPixels(const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += QColor(image.pixel(x, y)).lightness() < 90;
        return dark;
    }
};

// The same program started in the light or the dark appearance, for the
// tests whose pictures show it.
class DesktopProgramLook : public test::StartedInAppearance<DesktopProgram> {
protected:
    bool light() const { return QByteArray(GetParam()) == "light"; }
};

} // namespace

TEST_P(DesktopProgramLook, LateTrayHostMenusFromTheKeyboardAndQuitFromTheSettingsWindow) {
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    test::spin(1500);

    // A panel at the top right, started after the program: white in the
    // light run, near black in the dark one. The item's glyph follows the
    // panel, not the program's appearance.
    const QRect panel(kWidth - 160, 0, 160, 32);
    ASSERT_TRUE(run("trayer", {"--edge", "top", "--align", "right", "--width", "160", "--widthtype", "pixel",
                               "--height", "32", "--transparent", "true", "--alpha", "0", "--tint",
                               light() ? "0xffffff" : "0x1c1c1c", "--SetDockType", "true"}));
    // Most of the area in the panel's colour: the bare root's black and
    // white weave is not the panel.
    const QColor tint(light() ? 0xffffff : 0x1c1c1c);
    const auto panelPixels = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += std::abs(c.red() - tint.red()) + std::abs(c.green() - tint.green()) +
                             std::abs(c.blue() - tint.blue()) < 24;
            }
        return count;
    };
    const auto glyphPixels = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += std::abs(QColor(image.pixel(x, y)).lightness() - tint.lightness()) > 100;
        return count;
    };
    ASSERT_TRUE(
        test::waitUntil([&] { return panelPixels(grab(panel)) > panel.width() * panel.height() * 3 / 4; }, 10000))
        << "the panel is not up";
    // The item shows there, its glyph dark on the light panel and light on
    // the dark one.
    const bool docked = test::waitUntil([&] { return glyphPixels(grab(panel)) > 20; }, 20000);
    EXPECT_TRUE(docked) << "no tray item in a panel started after the program";
    // Drawn at first in the program's own text colour, the glyph takes the
    // panel's a moment later; still standing out once it has.
    test::spin(1000);
    const QImage settledPanel = settledGrab(panel);
    EXPECT_GT(glyphPixels(settledPanel), 20) << "the glyph does not stand out on the panel";
    save(settledPanel, "tray-late-host");

    // Alt+N, Alt+F, Alt+E and Alt+V open the application menu, File, Edit and
    // View: a menu window appears below the menu bar, pictured whole with
    // the bar above it.
    const QPoint corner = frameArea(main).topLeft();
    for (const auto& [shortcut, name] :
         {std::pair{"alt+n", "app"}, {"alt+f", "file"}, {"alt+e", "edit"}, {"alt+v", "view"}}) {
        SCOPED_TRACE(shortcut);
        const QStringList before = xdotool({"search", "--onlyvisible", "--class", "vantle"}).split('\n');
        ASSERT_TRUE(keys(main, shortcut));
        QStringList opened;
        test::waitUntil(
            [&] {
                opened.clear();
                for (const QString& window :
                     xdotool({"search", "--onlyvisible", "--class", "vantle"}).split('\n'))
                    if (!before.contains(window))
                        opened.append(window);
                return !opened.isEmpty();
            },
            5000);
        EXPECT_EQ(opened.size(), 1) << "no menu opened";
        if (!opened.isEmpty()) {
            const QRect menu = geometryOf(opened.first());
            EXPECT_FALSE(menu.isEmpty());
            test::spin(300);
            save(grab(QRect(corner, menu.bottomRight() + QPoint(40, 40))),
                 QStringLiteral("main-%1-menu").arg(QLatin1String(name)));
        }
        xdotool({"key", "Escape"});
        xdotool({"key", "Escape"});
        test::spin(300);
    }

    // Ctrl+, opens the settings window, in the screen's centre; Escape
    // closes it.
    ASSERT_TRUE(keys(main, "ctrl+comma"));
    QString settings = waitForWindow("^Settings$", 30000);
    ASSERT_FALSE(settings.isEmpty());
    const QRect placed = clientArea(settings);
    EXPECT_LE(std::abs(placed.center().x() - kWidth / 2), 2) << placed.x();
    EXPECT_LE(std::abs(placed.center().y() - kHeight / 2), 40) << placed.y();
    ASSERT_TRUE(keys(settings, "Escape"));
    EXPECT_TRUE(test::waitUntil([&] { return windowsNamed("^Settings$").isEmpty(); }, 5000))
        << "Escape left the settings window open";

    // Ctrl+Q from the settings window ends the program.
    ASSERT_TRUE(keys(main, "ctrl+comma"));
    settings = waitForWindow("^Settings$", 30000);
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_TRUE(keys(settings, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in the settings window did nothing";
    EXPECT_EQ(app->exitCode(), 0);
}

TEST_P(DesktopProgramLook, QuitFromADialogThatBlocksTheMainWindow) {
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty());
    test::spin(1500);
    // "Add Folder…": the folder chooser, window-modal over the main window.
    ASSERT_TRUE(keys(main, "ctrl+shift+o"));
    const QString chooser = waitForWindow("^Choose a folder", 30000);
    ASSERT_FALSE(chooser.isEmpty());
    // Pictured once the chooser has drawn its content, not its blank frame.
    const QRect chooserArea = geometryOf(chooser);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QImage shown = grab(chooserArea);
            QSet<QRgb> colours;
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    colours.insert(shown.pixel(x, y));
            return colours.size() > 8;
        },
        10000))
        << "the folder chooser never drew";
    save(grab(QRect(0, 0, kWidth, kHeight)), "main-folder-chooser");
    ASSERT_TRUE(keys(chooser, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in a dialog over the main window did nothing";
    EXPECT_EQ(app->exitCode(), 0);
}

// The main window closed by the window manager and opened again from the
// tray comes back where the user had moved it, each time: also the first,
// when the window manager would otherwise place it anew.
TEST_F(DesktopProgram, TheWindowReopenedFromTheTrayComesBackWhereItWas) {
    const QRect panel(kWidth - 160, 0, 160, 32);
    ASSERT_TRUE(run("trayer", {"--edge", "top", "--align", "right", "--width", "160", "--widthtype", "pixel",
                               "--height", "32", "--transparent", "true", "--alpha", "0", "--tint",
                               "0xffffff", "--SetDockType", "true"}));
    ASSERT_TRUE(test::waitUntil([&] { return lightPixels(grab(panel)) > panel.width() * panel.height() / 2; },
                                10000));
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return darkPixels(grab(panel)) > 20; }, 20000)) << "no tray item";
    // Where the item's glyph is: the middle of the panel's dark pixels.
    auto itemCentre = [&] {
        const QImage shown = grab(panel);
        QPoint sum;
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (QColor(shown.pixel(x, y)).lightness() < 90) {
                    sum += QPoint(x, y);
                    ++count;
                }
        return panel.topLeft() + (count ? sum / count : QPoint());
    };
    test::spin(1500);
    for (const QPoint& place : {QPoint(240, 160), QPoint(60, 90)}) {
        SCOPED_TRACE(QStringLiteral("moved to %1,%2").arg(place.x()).arg(place.y()).toStdString());
        ASSERT_TRUE(
            xdo({"windowmove", "--sync", main, QString::number(place.x()), QString::number(place.y())}));
        test::spin(300);
        const QRect before = clientArea(main);
        ASSERT_TRUE(closeFromWindowManager(main)) << "the window never had the focus";
        ASSERT_TRUE(test::waitUntil([&] { return windowsNamed("^vantle$").isEmpty(); }, 30000))
            << "the window manager's close left it open";
        // The tray item's menu, then Open Board.
        const QStringList open = programWindows();
        ASSERT_TRUE(click(itemCentre()));
        ASSERT_FALSE(waitForNewWindow(open).isEmpty()) << "no tray menu";
        test::spin(300);
        ASSERT_TRUE(xdo({"key", "o"}));
        main = waitForWindow("^vantle$", 10000);
        ASSERT_FALSE(main.isEmpty()) << "Open Board did not bring the window back";
        test::spin(800);
        EXPECT_EQ(clientArea(main), before);
    }
    ASSERT_TRUE(keys(main, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000));
}

// A window left as large as the screen comes back whole on it, its title bar
// included, though the window manager's frame is known only once it shows.
TEST_F(DesktopProgram, AWindowAsLargeAsTheScreenComesBackWithItsFrameOnIt) {
    const QRect screen(0, 0, kWidth, kHeight);
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    ASSERT_TRUE(xdo({"windowsize", "--sync", main, QString::number(kWidth), QString::number(kHeight)}));
    ASSERT_TRUE(xdo({"windowmove", "--sync", main, "0", "0"}));
    test::spin(1000);
    ASSERT_TRUE(keys(main, "ctrl+q"));
    ASSERT_TRUE(app->waitForFinished(30000));

    app = run("vantle", {});
    ASSERT_TRUE(app);
    main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    // Once the window manager's frame is around it (a title bar above).
    QRect frame;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            frame = frameArea(main);
            return frame.top() < clientArea(main).top() && screen.contains(frame);
        },
        10000))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    ASSERT_TRUE(keys(main, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000));
}

// sheet has drawn.
TEST_F(DesktopProgram, CaptureWindowInEachAppearance) {
    if (QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    const QByteArray selection = "Notes from the standup: ship the capture window";
    for (const auto& [scheme, light] : {std::pair{"light", true}, {"dark", false}}) {
        SCOPED_TRACE(scheme);
        Defaults(AppPaths::configDir() + "/defaults.json").setString("appearancePreference", scheme);
        QProcess* app = run("vantle", {});
        ASSERT_TRUE(app);
        ASSERT_FALSE(waitForWindow("^vantle$").isEmpty());
        // Text selected elsewhere: PRIMARY, held by xclip.
        QProcess* holder = run("xclip", {"-selection", "primary", "-quiet", "-i"});
        ASSERT_TRUE(holder);
        holder->write(selection);
        holder->closeWriteChannel();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                QProcess check;
                check.setProcessEnvironment(env);
                check.start("xclip", {"-selection", "primary", "-o"});
                return check.waitForFinished(3000) && check.readAllStandardOutput() == selection;
            },
            10000));
        test::spin(1000);

        ASSERT_TRUE(xdo({"key", "ctrl+alt+s"}));
        const QString window = waitForWindow("^Capture Snippet$", 20000);
        ASSERT_FALSE(window.isEmpty()) << "the shortcut opened no capture window";
        EXPECT_EQ(titleBarFaults(window).join(", ").toStdString(), "");
        const QRect client = clientArea(window);
        EXPECT_EQ(client.width(), 560);
        EXPECT_GE(client.height(), 400);
        EXPECT_LE(std::abs(client.center().x() - kWidth / 2), 2) << client.x();
        EXPECT_LE(std::abs(client.center().y() - kHeight / 2), 40) << client.y();
        // Drawn: the lime Save button, on the appearance's own background.
        const QColor lime = Theme::accentLime().resolved(light ? ColorScheme::light : ColorScheme::dark);
        auto limePixels = [&](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c(image.pixel(x, y));
                    count += std::abs(c.red() - lime.red()) + std::abs(c.green() - lime.green()) +
                                 std::abs(c.blue() - lime.blue()) <
                             12;
                }
            return count;
        };
        ASSERT_TRUE(test::waitUntil([&] { return limePixels(grab(client)) > 600; }, 15000))
            << "the capture window never drew its Save button";
        const QColor corner(grab(client).pixel(8, client.height() / 2));
        EXPECT_EQ(corner.lightness() > 128, light) << corner.name().toStdString();

        const QRect framed = frameArea(window);
        EXPECT_LT(framed.top(), client.top()) << "no title bar above the capture window";
        save(grab(framed), QStringLiteral("capture-window-%1").arg(scheme));

        app->terminate();
        EXPECT_TRUE(app->waitForFinished(20000));
        holder->terminate();
        holder->waitForFinished(5000);
    }
}

TEST_P(DesktopProgramLook, RunButtonSheetsAndQuitFromTheRunPanel) {
    // The scripted adapter notes its process and runs until its input ends.
    const QString record = QDir::homePath() + "/adapter-record.txt";
    const QString script = test::writeFile(QDir::homePath() + "/adapter-script.txt", "pid\nreadeof\n");
    env.insert("VANTLE_FAKE_ADAPTER_RECORD", record);
    env.insert("VANTLE_FAKE_ADAPTER_SCRIPT", script);
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    test::spin(2500);
    const QRect window = geometryOf(main);
    ASSERT_EQ(window.size(), QSize(1400, 820));
    // A card opened in the inspector, whose run button sits at the top right.
    ASSERT_TRUE(makeAndOpenCard(window.topLeft(), "Write the docs"));
    const QPoint runButton = window.topLeft() + QPoint(1298, 72);

    // No agent tool here: the run button opens the set-up sheet. Closed from
    // the window manager, it comes back on the next press.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QStringList before = programWindows();
        ASSERT_TRUE(click(runButton));
        const QString sheet = waitForNewWindow(before);
        ASSERT_FALSE(sheet.isEmpty()) << "the run button opened no set-up sheet";
        if (round == 0) {
            save(grab(QRect(0, 0, kWidth, kHeight)), "main-agent-setup-sheet");
            EXPECT_EQ(titleBarFaults(sheet).join(", ").toStdString(), "");
        }
        ASSERT_TRUE(closeFromWindowManager(sheet)) << "the set-up sheet never had the focus";
        EXPECT_TRUE(test::waitUntil([&] { return !programWindows().contains(sheet); }, 30000))
            << "the window manager could not close the set-up sheet";
        test::spin(500);
    }

    // With the tool and its adapter (the scripted one), the run button opens
    // the run panel; Ctrl+Q there ends the program.
    const QString bin = QDir::homePath() + "/.local/bin";
    test::writeScript(bin + "/claude", "exit 0\n");
    ASSERT_TRUE(QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp"));
    const QStringList before = programWindows();
    ASSERT_TRUE(click(runButton));
    const QString panel = waitForNewWindow(before);
    ASSERT_FALSE(panel.isEmpty()) << "the run button opened no run panel";
    EXPECT_EQ(xdotool({"getwindowname", panel}), "Write the docs");
    EXPECT_EQ(titleBarFaults(panel).join(", ").toStdString(), "");
    qint64 adapter = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            QFile file(record);
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (line.startsWith("pid "))
                        adapter = line.mid(4).toLongLong();
            return adapter > 0;
        },
        20000))
        << "the agent did not start";
    test::spin(1000);
    save(grab(QRect(0, 0, kWidth, kHeight)), "main-run-panel");
    ASSERT_TRUE(keys(panel, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in the run panel did nothing";
    EXPECT_EQ(app->exitCode(), 0);
    // The agent went with the program.
    EXPECT_TRUE(
        test::waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(adapter)); }, 10000));
}

// Started with -ForceOnboarding the program opens the onboarding as a
// window of its own, at its designed size with the window manager's frame,
// and no main window; Ctrl+Q there ends it.
TEST_P(DesktopProgramLook, TheForcedOnboardingIsAWindowOfItsOwn) {
    QProcess* app = run("vantle", {QString::fromLatin1(ForcedOnboardingWindow::kArgument)});
    ASSERT_TRUE(app);
    const QString window = waitForWindow("^vantle$");
    ASSERT_FALSE(window.isEmpty()) << app->readAll().toStdString();
    const QRect client = clientArea(window);
    EXPECT_EQ(client.size(), QSize(ForcedOnboardingWindow::kWidth, ForcedOnboardingWindow::kHeight));
    EXPECT_EQ(windowsNamed("^vantle$").size(), 1) << "a main window beside the onboarding";
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QImage shown = grab(client);
            QSet<QRgb> colours;
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    colours.insert(shown.pixel(x, y));
            return colours.size() > 8;
        },
        15000))
        << "the onboarding never drew";
    const QColor corner(grab(client).pixel(8, client.height() / 2));
    EXPECT_EQ(corner.lightness() > 128, light()) << corner.name().toStdString();
    const QRect framed = frameArea(window);
    EXPECT_LT(framed.top(), client.top()) << "no title bar above the onboarding window";
    save(settledGrab(framed), "onboarding-window");
    ASSERT_TRUE(keys(window, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in the onboarding window did nothing";
}

INSTANTIATE_TEST_SUITE_P(Appearances, DesktopProgramLook, ::testing::Values("dark", "light"),
                         [](const auto& info) { return std::string(info.param); });
