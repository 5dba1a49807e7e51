#pragma once

// A test's own X server with a real window manager (openbox) on it, and the
// environment the built program runs in there: its own display, its MCP
// server on a free loopback port, no desktop bus. The processes the test
// starts end with it, the last started first.
#include "AppearanceSwitch.h"
#include "LocalServerSupport.h"
#include "ProgramAppearance.h"
#include "SettledGrab.h"
#include "TestUtil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace vantle::test {

// The atom named `name` on the X server of `connection`.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

// The fields of /proc/<pid>/stat after the command's name: the state, the
// parent, the process group, the session, …; empty when it has gone.
inline QList<QByteArray> statFields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The processes whose stat field `field` is `value` that still run (zombies
// do not).
inline QList<qint64> runningWith(int field, qint64 value) {
    QList<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > field && fields[field].toLongLong() == value && fields[0] != "Z")
            found << pid;
    }
    return found;
}

inline QList<qint64> runningInGroup(qint64 group) { return runningWith(2, group); }
inline QList<qint64> runningInSession(qint64 session) { return runningWith(3, session); }

// The process group of `pid`, or 0 when it has gone.
inline qint64 groupOf(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 2 ? fields[2].toLongLong() : 0;
}

class OwnDesktop : public ::testing::Test {
protected:
    static constexpr int kWidth = 1600;
    static constexpr int kHeight = 1000;

    // From SetUp, which returns when the test was skipped or failed: skips
    // without Xvfb, openbox, xdotool or one of `tools`; else an X server on
    // a display number from `first` up to `end` that nobody uses (apart from
    // the ranges other tests take), openbox on it (unless not
    // `windowManager`: the test then plays one itself), and `env`.
    void startDesktop(int first, int end, const QStringList& tools = {}, bool windowManager = true) {
        startDesktop(first, end, QSize(kWidth, kHeight), tools, windowManager);
    }
    // The same with a screen of `size`.
    void startDesktop(int first, int end, const QSize& size, const QStringList& tools = {},
                      bool windowManager = true) {
        screenSize = size;
        for (const QString& tool : QStringList{"Xvfb", "openbox", "xdotool"} + tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool.toStdString() << " is not installed";
        }
        for (int n = first + int(::getpid() % ((end - first) * 4 / 5)); n < end && display.isEmpty(); ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                display = QStringLiteral(":%1").arg(n);
        }
        ASSERT_FALSE(display.isEmpty());
        ASSERT_TRUE(run("Xvfb", {display, "-screen", "0",
                                 QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                                 "-nolisten", "tcp"}));
        ASSERT_TRUE(test::waitUntil(
            [&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display.mid(1))); }, 10000));
        connection = xcb_connect(display.toLatin1().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(connection));
        if (windowManager) {
            ASSERT_TRUE(run("openbox", {"--sm-disable"}));
            test::spin(800);
        }

        port = test::freeLoopbackPort();
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("VANTLE_MCP_PORT", QString::number(port));
        // No desktop bus: the tray is the X11 one, and no portal answers.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-test-bus");
    }

    void TearDown() override {
        // The program first, the desktop after it.
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            QProcess* p = *it;
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
            delete p;
        }
        processes.clear();
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
    }

    // `program` on this display ("vantle": the built program, with `env`);
    // nullptr when it did not start.
    // With `ownSession`, the program leads a session of its own, so that
    // what it starts can be found by session after it has gone.
    QProcess* run(const QString& program, const QStringList& arguments, bool ownSession = false) {
        auto* process = new QProcess;
        processes.append(process);
        if (ownSession)
            process->setChildProcessModifier([] { ::setsid(); });
        QProcessEnvironment environment = env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
        environment.insert("DISPLAY", display);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program == "vantle" ? vantle::test::builtProgram(VANTLE_BINARY) : program, arguments);
        if (program == "vantle")
            appearance = programAppearance(arguments);
        return process->waitForStarted(10000) ? process : nullptr;
    }

    // xdotool's output on this display, empty when it failed.
    QString xdotool(const QStringList& arguments) {
        QString output;
        return xdo(arguments, &output) ? output : QString();
    }
    // Whether xdotool did it on this display.
    bool xdo(const QStringList& arguments, QString* output = nullptr) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        process.setProcessEnvironment(environment);
        process.start("xdotool", arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return true;
    }
    // The running program switched to the other appearance by keys, as a
    // person does it (AppearanceSwitch.h); whether it took it.
    bool switchAppearance() {
        const QString to = otherAppearance(appearance);
        if (!test::switchAppearance([this](const QStringList& arguments, QString* output) { return xdo(arguments, output); },
                                    to))
            return false;
        appearance = to;
        return true;
    }
    // A click at `at` on the screen, the pointer resting first as a hand does.
    bool click(const QPoint& at) {
        return xdo(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1"});
    }
    // `combination` pressed in `window`, brought to the front first.
    bool keys(const QString& window, const QString& combination) {
        xdotool({"windowactivate", "--sync", window});
        test::spin(300);
        return xdo({"key", "--clearmodifiers", combination});
    }
    // A card titled `title` made with This Week's "Add a card" of the main
    // window whose corner is `window`, then opened in the inspector by a click
    // on its tile.
    bool makeAndOpenCard(const QPoint& window, const QString& title) {
        if (!click(window + QPoint(470, 755)))
            return false;
        test::spin(800);
        xdotool({"type", "--delay", "30", title});
        xdotool({"key", "Return"});
        test::spin(800);
        xdotool({"key", "Escape"});
        test::spin(500);
        const bool opened = click(window + QPoint(452, 168));
        test::spin(1500);
        return opened;
    }
    // The visible windows whose title is `title` (a regular expression).
    QStringList windowsNamed(const QString& title) {
        return xdotool({"search", "--onlyvisible", "--name", title}).split('\n', Qt::SkipEmptyParts);
    }
    QString waitForWindow(const QString& title, int timeoutMs = 30000) {
        QString found;
        test::waitUntil(
            [&] {
                const QStringList windows = windowsNamed(title);
                found = windows.isEmpty() ? QString() : windows.first();
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // The program's windows on screen now.
    QStringList programWindows() {
        return xdotool({"search", "--onlyvisible", "--class", "vantle"}).split('\n', Qt::SkipEmptyParts);
    }
    // The program's window that was not among `before`, once one shows.
    QString waitForNewWindow(const QStringList& before, int timeoutMs = 10000) {
        QString found;
        test::waitUntil(
            [&] {
                for (const QString& window : programWindows())
                    if (!before.contains(window))
                        found = window;
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // Where a window is on the screen.
    QRect geometryOf(const QString& window) {
        QHash<QString, int> values;
        for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n'))
            values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
        return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
    }

    // Where the inside of `window` (an xdotool id) is on the screen, as the
    // X server has it. xdotool's own geometry is off by the title bar under
    // a reparenting window manager.
    QRect clientArea(const QString& window) {
        const xcb_window_t id = window.toUInt();
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0),
                                            nullptr),
            &std::free);
        if (!geometry || !origin)
            return {};
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    // The client area with the frame the window manager put around it.
    QRect frameArea(const QString& window) {
        QRect framed = clientArea(window);
        const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
        if (extents == XCB_NONE)
            return framed;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window.toUInt(), extents, XCB_ATOM_CARDINAL, 0, 4),
                nullptr),
            &std::free);
        if (reply && xcb_get_property_value_length(reply.get()) == 16) {
            const auto* e = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
            framed.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
        return framed;
    }
    // The part of the screen the program's windows cover, frames and menus
    // included; the whole screen when none shows.
    QRect programArea() {
        QRect area;
        for (const QString& window : programWindows())
            area |= frameArea(window);
        area &= QRect(QPoint(0, 0), screenSize);
        return area.isEmpty() ? QRect(QPoint(0, 0), screenSize) : area;
    }

    // A picture of part of the screen.
    QImage grab(const QRect& area) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                              int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                              uint16_t(area.height()), ~0u),
                                nullptr),
            &std::free);
        if (!reply)
            return {};
        return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), QImage::Format_RGB32)
            .copy();
    }
    // A picture of part of the screen once it has changed from `before`
    // (when given) and then stopped changing: two grabs 150 ms apart alike
    // but for a blinking caret.
    // A screen still moving, or never changed, after `timeoutMs` fails.
    QImage settledGrab(const QRect& area, const QImage& before = {}, int timeoutMs = 6000) {
        QDeadlineTimer deadline(timeoutMs);
        QImage last = grab(area);
        while (!deadline.hasExpired()) {
            test::spin(150);
            QImage next = grab(area);
            if (stillAlike(next, last) && (before.isNull() || !stillAlike(next, before)))
                return next;
            last = std::move(next);
        }
        ADD_FAILURE() << (before.isNull() || last != before ? "the screen still changes"
                                                            : "the screen never changed");
        return last;
    }
    // A picture of the whole screen is saved cut to the program's windows:
    // the rest is the bare root window, black margins that show nothing. Its
    // name ends in the appearance the program was started in.
    void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
        QDir().mkpath(dir);
        const bool wholeScreen = image.size() == screenSize;
        EXPECT_TRUE((wholeScreen ? image.copy(programArea()) : image)
                        .save(dir + withAppearance(name, appearance) + ".png"));
    }

    // `shown`, a picture of `area`, saved as `name`; then the program
    // switched to the other appearance by keys and `area` saved again once it
    // has changed and settled. The program stays in the other appearance.
    void saveInBothAppearances(const QImage& shown, const QRect& area, const QString& name) {
        save(shown, name);
        ASSERT_TRUE(switchAppearance()) << name.toStdString();
        save(settledGrab(area, shown), name);
    }

    QString display;
    QSize screenSize{kWidth, kHeight};
    QString appearance = QStringLiteral("dark");
    xcb_connection_t* connection = nullptr;
    QProcessEnvironment env;
    quint16 port = 0;
    QList<QProcess*> processes;
};

} // namespace vantle::test
