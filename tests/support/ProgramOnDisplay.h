#pragma once

// The built program on the test's own X display (DISPLAY, no window
// manager), in the test's HOME, driven with xdotool: how it is started,
// found on screen and ended is the same for every such test.
#include "AppearanceSwitch.h"
#include "HeldKeys.h"
#include "LocalServerSupport.h"
#include "ProgramAppearance.h"
#include "SettledGrab.h"
#include "TestUtil.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "vault/FolderManager.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QScreen>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>

namespace vantle::test {

// xdotool's key names for the letters, digits and blanks of `line`, to send
// as one stream of keys with a command's chord.
inline QStringList keyNames(const QString& line) {
    QStringList names;
    for (const QChar c : line)
        names << (c == u' ' ? QStringLiteral("space") : QString(c));
    return names;
}

// xdotool's output, empty when it failed.
inline QString xdoOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Whether xdotool did it, its output into `output` when given.
inline bool xdo(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool done = process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (done && output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return done;
}

// The size of a window on screen; empty when xdotool does not know it.
inline QSize windowSize(const QString& window) {
    const QString geometry = xdoOutput({"getwindowgeometry", "--shell", window});
    return {geometry.section("WIDTH=", 1).section('\n', 0, 0).toInt(),
            geometry.section("HEIGHT=", 1).section('\n', 0, 0).toInt()};
}

// Where a window is on the screen; empty when xdotool does not know it.
inline QRect windowGeometry(const QString& window) {
    const QString geometry = xdoOutput({"getwindowgeometry", "--shell", window});
    const auto value = [&](const char* name) {
        return geometry.section(QString::fromLatin1(name) + '=', 1).section('\n', 0, 0).toInt();
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The test's HOME as a person who has been through onboarding and added
// the folder `vault`.
inline void registerVault(const QString& vault) {
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    defaults.setBool("onboardingCompleted", true);
    FolderManager(defaults).registerFolder(vault);
}

class ProgramOnDisplay {
public:
    // Whether the test can run: an X display and xdotool.
    static bool available() {
        return !qEnvironmentVariableIsEmpty("DISPLAY") &&
               !QStandardPaths::findExecutable("xdotool").isEmpty();
    }

    ProgramOnDisplay() {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VANTLE_MCP_PORT", QString::number(freeLoopbackPort()));
        // No desktop bus: the tray is the X11 one, and no portal answers.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    }
    ~ProgramOnDisplay() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
    }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    // Starts the program with `env`; its main window, once it shows, put at
    // the screen's corner with the keyboard. Empty when it did not show.
    QString start() {
        releaseKeysLeftHeld();
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(vantle::test::builtProgram(VANTLE_BINARY), {});
        appearance = programAppearance({});
        if (!app.waitForStarted(10000))
            return {};
        const QString pid = QString::number(app.processId());
        QString window;
        waitUntil(
            [&] {
                window = xdoOutput({"search", "--onlyvisible", "--pid", pid, "--name", "^vantle$"})
                             .section('\n', 0, 0);
                return !window.isEmpty() || app.state() == QProcess::NotRunning;
            },
            60000);
        if (window.isEmpty() || !xdo({"windowmove", "--sync", window, "0", "0"}) ||
            !xdo({"windowfocus", "--sync", window}))
            return {};
        return window;
    }
    // Whether the program's main window is on screen.
    bool windowShows() {
        return !xdoOutput({"search", "--onlyvisible", "--pid", QString::number(app.processId()), "--name",
                           "^vantle$"})
                    .isEmpty();
    }
    // The part of the screen the program's windows cover: what a picture of
    // it shows, without the bare root window around them.
    QRect shownArea() {
        QRect area;
        const QString ids = xdoOutput({"search", "--onlyvisible", "--pid", QString::number(app.processId())});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
            area |= windowGeometry(id);
        return area;
    }
    // The program's windows saved as build/screenshots/<name>-<appearance>.png.
    void savePicture(const QString& name) {
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const QRect shown = shownArea() & screen.rect();
        EXPECT_FALSE(shown.isEmpty()) << "no window of the program on screen";
        EXPECT_TRUE((shown.isEmpty() ? screen : screen.copy(shown)).save(dir + withAppearance(name, appearance) + ".png"))
            << name.toStdString();
    }
    // The running program switched to the other appearance by keys, as a
    // person does it (AppearanceSwitch.h); whether it took it.
    bool switchAppearance() {
        const QString to = otherAppearance(appearance);
        if (!test::switchAppearance([](const QStringList& arguments, QString* output) { return xdo(arguments, output); },
                                    to))
            return false;
        appearance = to;
        return true;
    }
    // The picture saved as `name`, then, the program switched to the other
    // appearance (where it stays) and its windows drawn anew and still,
    // saved again.
    void savePictureInBoth(const QString& name) {
        savePicture(name);
        ASSERT_TRUE(switchAppearance()) << name.toStdString();
        const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
        EXPECT_TRUE(test::settles(screen))
            << name.toStdString() << " never settled";
        savePicture(name);
    }
    // Ends the program as the desktop does at log-out; whether it ended.
    bool terminate(int timeoutMs = 30000) {
        ::kill(pid_t(app.processId()), SIGTERM);
        return app.waitForFinished(timeoutMs);
    }
    bool killHard() {
        ::kill(pid_t(app.processId()), SIGKILL);
        return app.waitForFinished(10000);
    }

    QProcessEnvironment env;
    QProcess app;
    QString appearance = QStringLiteral("dark");
};

} // namespace vantle::test
