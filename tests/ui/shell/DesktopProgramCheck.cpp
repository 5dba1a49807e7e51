// The built program on an X server of this test's own, under a real window
// manager (openbox), driven with xdotool: a tray host started after the
// program gets the item, Alt+F opens File, Escape closes the settings window,
// Ctrl+Q ends the program from the settings window, from a dialog that
// blocks the main window and from a card's run panel, and the agent set-up
// sheet closed by the window manager opens again from the run button.
#include "../../agents/AgentTestUtil.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/TestUtil.h"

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

    // The window manager's allowed actions of `window` (an xdotool id) hold
    // one named `action` (e.g. "_NET_WM_ACTION_MAXIMIZE_VERT").
    bool allows(const QString& window, const char* action) {
        auto atom = [&](const char* name) {
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                                      nullptr),
                &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_NONE);
        };
        const xcb_atom_t wanted = atom(action);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window.toUInt(),
                                                    atom("_NET_WM_ALLOWED_ACTIONS"), XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        if (!reply)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(atoms, atoms + count, wanted) != atoms + count;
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

} // namespace

TEST_F(DesktopProgram, LateTrayHostMenusFromTheKeyboardAndQuitFromTheSettingsWindow) {
    QProcess* app = run("vantle", {});
    ASSERT_TRUE(app);
    const QString main = waitForWindow("^vantle$");
    ASSERT_FALSE(main.isEmpty()) << app->readAll().toStdString();
    test::spin(1500);

    // A white panel at the top right, started after the program.
    const QRect panel(kWidth - 160, 0, 160, 32);
    ASSERT_TRUE(run("trayer", {"--edge", "top", "--align", "right", "--width", "160", "--widthtype", "pixel",
                               "--height", "32", "--transparent", "true", "--alpha", "0", "--tint",
                               "0xffffff", "--SetDockType", "true"}));
    ASSERT_TRUE(
        test::waitUntil([&] { return lightPixels(grab(panel)) > panel.width() * panel.height() / 2; }, 10000))
        << "the panel is not up";
    // The item shows there, its glyph dark on the light panel.
    const bool docked = test::waitUntil([&] { return darkPixels(grab(panel)) > 20; }, 20000);
    save(grab(panel), "tray-late-host-light");
    EXPECT_TRUE(docked) << "no tray item in a panel started after the program";

    // Alt+F, Alt+E and Alt+V open File, Edit and View: a menu window appears
    // below the menu bar, pictured whole with the bar above it.
    for (const auto& [shortcut, name] : {std::pair{"alt+f", "file"}, {"alt+e", "edit"}, {"alt+v", "view"}}) {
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
            save(grab(QRect(0, 0, menu.right() + 40, menu.bottom() + 40)),
                 QStringLiteral("main-%1-menu-dark").arg(QLatin1String(name)));
        }
        xdotool({"key", "Escape"});
        xdotool({"key", "Escape"});
        test::spin(300);
    }

    // Ctrl+, opens the settings window; Escape closes it.
    ASSERT_TRUE(keys(main, "ctrl+comma"));
    QString settings = waitForWindow("^Settings$", 30000);
    ASSERT_FALSE(settings.isEmpty());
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

TEST_F(DesktopProgram, QuitFromADialogThatBlocksTheMainWindow) {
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
    save(grab(QRect(0, 0, kWidth, kHeight)), "main-folder-chooser-dark");
    ASSERT_TRUE(keys(chooser, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in a dialog over the main window did nothing";
    EXPECT_EQ(app->exitCode(), 0);
}

TEST_F(DesktopProgram, RunButtonSheetsAndQuitFromTheRunPanel) {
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
            save(grab(QRect(0, 0, kWidth, kHeight)), "main-agent-setup-sheet-dark");
            EXPECT_TRUE(allows(sheet, "_NET_WM_ACTION_CLOSE"));
            EXPECT_FALSE(allows(sheet, "_NET_WM_ACTION_MAXIMIZE_VERT")) << "the sheet can be maximised";
        }
        ASSERT_TRUE(keys(sheet, "alt+F4"));
        EXPECT_TRUE(test::waitUntil([&] { return !programWindows().contains(sheet); }, 5000))
            << "the window manager could not close the set-up sheet";
        test::spin(500);
    }

    // With the tool and its adapter (the scripted one), the run button opens
    // the run panel; Ctrl+Q there ends the program.
    const QString bin = QDir::homePath() + "/.local/bin";
    test::writeScript(bin + "/claude", "exit 0\n");
    ASSERT_TRUE(QFile::link(QStringLiteral(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp"));
    const QStringList before = programWindows();
    ASSERT_TRUE(click(runButton));
    const QString panel = waitForNewWindow(before);
    ASSERT_FALSE(panel.isEmpty()) << "the run button opened no run panel";
    EXPECT_EQ(xdotool({"getwindowname", panel}), "Write the docs");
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
    save(grab(QRect(0, 0, kWidth, kHeight)), "main-run-panel-dark");
    ASSERT_TRUE(keys(panel, "ctrl+q"));
    EXPECT_TRUE(app->waitForFinished(30000)) << "Ctrl+Q in the run panel did nothing";
    EXPECT_EQ(app->exitCode(), 0);
    // The agent went with the program.
    EXPECT_TRUE(
        test::waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(adapter)); }, 10000));
}
