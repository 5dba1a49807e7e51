#pragma once

// The real program under Xvfb, on a session bus of the test's own that
// carries the desktop's accessibility bus with its switch off; its controls
// read and pressed over AT-SPI.

// AT-SPI's headers pull in GLib, whose "signals" clashes with Qt's keyword
// macro; they come first.
#include <atspi/atspi.h>

#include "X11Programs.h"

#include "platform/AppPaths.h"
#include "platform/x11/X11Connection.h"
#include "support/AccessibilityBus.h"
#include "support/HeldKeys.h"
#include "support/LocalServerSupport.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace vantle::test {

// Ends a helper process: politely first.
inline void stop(QProcess& process) {
    AccessibilityBus::stop(process);
}

// Drops what AT-SPI hands out when the scope ends.
struct Ref {
    gpointer object;
    ~Ref() {
        if (object)
            g_object_unref(object);
    }
};

inline QString nameOf(AtspiAccessible* element) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(element, &error);
    g_clear_error(&error);
    const QString text = QString::fromUtf8(name ? name : "");
    g_free(name);
    return text;
}

// The first element below `element`, depth first through what is showing,
// whose name is `name`; the caller unrefs it.
inline AtspiAccessible* findNamed(AtspiAccessible* element, const QString& name, int& budget) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count && budget > 0; ++i, --budget) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        if (nameOf(child) == name)
            return child;
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states)
            g_object_unref(states);
        AtspiAccessible* found = showing ? findNamed(child, name, budget) : nullptr;
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// The program as the user runs it, in this test's HOME and on the private
// session. Qt is told to serve AT-SPI whatever the switch says, so that the
// test can read and press its controls while the switch is off.
class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        for (const char* tool : {"dbus-daemon", "xclip", "xdotool"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        }
        if (!AccessibilityBus::installed())
            GTEST_SKIP() << "at-spi2-core is not installed (scripts/install-deps.sh)";
        session = std::make_unique<AccessibilityBus>();
        ASSERT_TRUE(session->ready());
        ASSERT_TRUE(session->setEnabled(false));
        ASSERT_EQ(session->isEnabled(), false);

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", session->address());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // The agent tool the start-up registers with: one that does nothing.
        const QString bin = AppPaths::homeDir() + "/bin";
        QDir().mkpath(bin);
        QFile claude(bin + "/claude");
        ASSERT_TRUE(claude.open(QIODevice::WriteOnly));
        claude.write("#!/bin/sh\nexit 0\n");
        claude.close();
        claude.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert("PATH", bin + ":" + environment.value("PATH"));

        // This test reads over the same accessibility bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", session->address().toUtf8());
        const int started = atspi_init();
        ASSERT_TRUE(started == 0 || started == 1) << started;
        atspi_set_timeout(2000, 2000);
    }
    void TearDown() override {
        stop(program);
        stop(xclip);
        setActiveWindow(0);
        session.reset();
    }

    void startProgram() {
        test::releaseKeysLeftHeld();
        m_output.clear();
        QProcessEnvironment env = environment;
        env.insert("VANTLE_MCP_PORT", QString::number(test::freeLoopbackPort()));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(vantle::test::builtProgram(VANTLE_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return output().contains("Local server started"); }, 30000)) << log();
        ASSERT_TRUE(waitUntil([&] { return application() != nullptr; }, 15000))
            << "not on the accessibility bus";
    }
    // The program's main window as it shows on screen (it comes forward
    // after any start); empty when it never showed.
    QString mainWindow(int timeoutMs = 20000) {
        QString window;
        waitUntil(
            [&] {
                window = test::xdoOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId()),
                                          "--name", "^vantle$"})
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            timeoutMs);
        return window;
    }
    QString output() {
        m_output += QString::fromUtf8(program.readAll());
        return m_output;
    }
    std::string log() { return output().toStdString(); }

    // PRIMARY set as a terminal user would, held by xclip.
    void selectWithXclip(const QString& text) {
        xclip.start(QStringLiteral("xclip"), {"-selection", "primary", "-quiet", "-i"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        QProcess check;
        ASSERT_TRUE(waitUntil(
            [&] {
                check.start(QStringLiteral("xclip"), {"-selection", "primary", "-o"});
                return check.waitForFinished(2000) && check.readAllStandardOutput() == text.toUtf8();
            },
            5000));
    }

    // What a window manager keeps: the window in front.
    static void setActiveWindow(quint32 window) {
        X11Connection x11;
        if (!x11.isOpen())
            return;
        const xcb_atom_t active = x11.atom("_NET_ACTIVE_WINDOW");
        if (window)
            xcb_change_property(x11.get(), XCB_PROP_MODE_REPLACE, x11.root(), active, XCB_ATOM_WINDOW, 32, 1,
                                &window);
        else
            xcb_delete_property(x11.get(), x11.root(), active);
        x11.cardinal(x11.root(), active, XCB_ATOM_WINDOW); // a round trip: the change is made
    }

    // The program's application element on the accessibility bus.
    AtspiAccessible* application() {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        Ref desktopRef{desktop};
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(desktop, &error);
        g_clear_error(&error);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
            g_clear_error(&error);
            if (!app)
                continue;
            if (qint64(atspi_accessible_get_process_id(app, &error)) == program.processId()) {
                g_clear_error(&error);
                return app;
            }
            g_clear_error(&error);
            g_object_unref(app);
        }
        return nullptr;
    }
    // A showing control of the program by its accessible name; the caller
    // unrefs it.
    AtspiAccessible* control(const QString& name) {
        AtspiAccessible* app = application();
        if (!app)
            return nullptr;
        Ref appRef{app};
        int budget = 20000;
        return findNamed(app, name, budget);
    }
    bool shows(const QString& name) {
        AtspiAccessible* found = control(name);
        Ref foundRef{found};
        return found != nullptr;
    }
    bool press(const QString& name) {
        AtspiAccessible* button = control(name);
        Ref buttonRef{button};
        AtspiAction* action = button ? atspi_accessible_get_action_iface(button) : nullptr;
        Ref actionRef{action};
        GError* error = nullptr;
        const bool done = action && atspi_action_do_action(action, 0, &error);
        g_clear_error(&error);
        return done;
    }
    // The capture sheet's editor text, when the sheet is showing.
    std::optional<QString> sheetText() { return textOf(QStringLiteral("Snippet text")); }
    // The text of a showing control that holds text, by its accessible name.
    std::optional<QString> textOf(const QString& name) {
        AtspiAccessible* field = control(name);
        Ref fieldRef{field};
        AtspiText* text = field ? atspi_accessible_get_text_iface(field) : nullptr;
        Ref textRef{text};
        if (!text)
            return std::nullopt;
        GError* error = nullptr;
        const gint count = atspi_text_get_character_count(text, &error);
        g_clear_error(&error);
        gchar* content = atspi_text_get_text(text, 0, count, &error);
        g_clear_error(&error);
        const QString result = QString::fromUtf8(content ? content : "");
        g_free(content);
        return result;
    }
    // A real click in the middle of a showing control.
    bool click(const QString& name) {
        AtspiAccessible* found = control(name);
        Ref foundRef{found};
        AtspiComponent* component = found ? atspi_accessible_get_component_iface(found) : nullptr;
        Ref componentRef{component};
        if (!component)
            return false;
        GError* error = nullptr;
        AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        if (!rect)
            return false;
        const QPoint centre(rect->x + rect->width / 2, rect->y + rect->height / 2);
        g_free(rect);
        return xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    }
    static bool captureWindowShows() {
        return xdotool({"search", "--onlyvisible", "--name", "^Capture Snippet$"});
    }
    // The notes the sheet saved, path to text.
    static QMap<QString, QString> notes() {
        QMap<QString, QString> found;
        const QDir folder(AppPaths::documentsDir() + "/vantle/notes");
        for (const QString& name : folder.entryList({"*.md"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                found.insert(name, QString::fromUtf8(file.readAll()));
        }
        return found;
    }
    // Presses Save and waits for the one new note; its text.
    QString saveAndReadNote() {
        const QMap<QString, QString> before = notes();
        if (!press(QStringLiteral("Save")))
            return QStringLiteral("<no Save button>");
        if (!waitUntil([&] { return notes().size() == before.size() + 1; }, 10000))
            return QStringLiteral("<no note>");
        const QMap<QString, QString> after = notes();
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (!before.contains(it.key()))
                return it.value();
        }
        return {};
    }

    std::unique_ptr<AccessibilityBus> session;
    QProcessEnvironment environment;
    QProcess program;
    QProcess xclip;

private:
    QString m_output;
};

} // namespace vantle::test
