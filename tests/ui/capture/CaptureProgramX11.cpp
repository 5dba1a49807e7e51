// The real program under Xvfb, on a session bus of the test's own that
// carries the desktop's accessibility bus with its switch off: the shortcut,
// pressed with real key events, captures the desktop selection with no
// question asked; with nothing selected the program asks, turns the switch
// on itself, and reads the selection of the program that was in front. The
// program's controls are read and pressed over AT-SPI.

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

namespace vantle {
namespace {

using test::SelectionOwner;
using test::waitUntil;
using test::xdotool;

using test::AccessibilityBus;

// Ends a helper process: politely first.
void stop(QProcess& process) {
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

QString nameOf(AtspiAccessible* element) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(element, &error);
    g_clear_error(&error);
    const QString text = QString::fromUtf8(name ? name : "");
    g_free(name);
    return text;
}

// The first element below `element`, depth first through what is showing,
// whose name is `name`; the caller unrefs it.
AtspiAccessible* findNamed(AtspiAccessible* element, const QString& name, int& budget) {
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

TEST_F(CaptureProgram, TheDesktopSelectionIsCapturedWithTheSwitchOffAndSavedAsANote) {
    const QString text = QStringLiteral("grep -rn capture src/ # picked in a terminal");
    selectWithXclip(text);
    startProgram();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return sheetText() == text; }, 10000)) << log();
    EXPECT_TRUE(captureWindowShows());
    EXPECT_FALSE(shows(QStringLiteral("vantle needs Accessibility access")));
    EXPECT_FALSE(shows(QStringLiteral("Open Settings")));

    const QString note = saveAndReadNote();
    EXPECT_TRUE(note.startsWith("---\ntype: snippet\n")) << note.toStdString();
    EXPECT_TRUE(note.endsWith(text + "\n")) << note.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
    // Nothing was switched on behind the user's back.
    EXPECT_EQ(session->isEnabled(), false);
}

TEST_F(CaptureProgram, WithNothingSelectedTheAlertTurnsTheSwitchOnAndTheFrontProgramIsRead) {
    // Another program in front, its field's text selected; PRIMARY has no
    // owner.
    const QString text = QStringLiteral("a sentence chosen in another program");
    QProcessEnvironment ownerEnvironment = environment;
    SelectionOwner owner(text, 1, {"--no-primary"}, ownerEnvironment);
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(owner.window())}));
    setActiveWindow(owner.window());
    startProgram();
    QProcess primary;
    primary.start(QStringLiteral("xclip"), {"-selection", "primary", "-o"});
    ASSERT_TRUE(primary.waitForFinished(5000));
    ASSERT_TRUE(primary.readAllStandardOutput().isEmpty());

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Open Settings")); }, 10000)) << log();
    EXPECT_TRUE(shows(QStringLiteral("vantle needs Accessibility access")));
    EXPECT_FALSE(captureWindowShows());
    EXPECT_EQ(session->isEnabled(), false);

    ASSERT_TRUE(press(QStringLiteral("Open Settings")));
    EXPECT_TRUE(waitUntil([&] { return session->isEnabled() == true; }, 5000));
    // The poll sees the switch and reads the program that was in front.
    ASSERT_TRUE(waitUntil([&] { return sheetText() == text; }, 10000))
        << sheetText().value_or("<no sheet>").toStdString() << "\n"
        << log();
    EXPECT_TRUE(captureWindowShows());
    EXPECT_TRUE(saveAndReadNote().endsWith(text + "\n"));

    // Trusted now: the next press reads the front program at once.
    ASSERT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(owner.window())}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
    ASSERT_TRUE(waitUntil([&] { return captureWindowShows() && sheetText() == text; }, 10000)) << log();
    EXPECT_FALSE(shows(QStringLiteral("Open Settings")));
}

// A note open in the editor, and keys typed the moment after the shortcut:
// they go into the capture sheet, never into the note.
TEST_F(CaptureProgram, KeysTypedRightAfterTheShortcutGoToTheSheetNotTheOpenNote) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/Untitled.md";
    ASSERT_TRUE(QDir().mkpath(vault));
    test::registerVault(vault);
    selectWithXclip(QStringLiteral("picked"));
    startProgram();
    const QString window = mainWindow();
    ASSERT_FALSE(window.isEmpty()) << log();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+n"}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(note); }, 20000)) << log();
    test::spin(1500);
    const QSize size = test::windowSize(window);
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, QString::number(size.width() * 3 / 4),
                         QString::number(size.height() * 3 / 4), "click", "1"}));
    test::spin(300);
    ASSERT_TRUE(xdotool({"key", "ctrl+End", "q"}));
    const auto noteText = [&] {
        QFile file(note);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return noteText().endsWith("q"); }, 10000)) << "the editor has not the keys";
    const QString before = noteText();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+s", "type", "--delay", "20", "held words"}));
    EXPECT_TRUE(waitUntil([&] { return sheetText() == QStringLiteral("pickedheld words"); }, 10000))
        << sheetText().value_or("<no sheet>").toStdString();
    // Past the editor's autosave: nothing reached the note.
    test::spin(3500);
    EXPECT_EQ(noteText(), before);
}

// Words typed into the sheet outlive Quit, SIGTERM and a kill (the last
// second aside): the next capture shows them again and asks before its
// selection takes their place.
TEST_F(CaptureProgram, TextTypedIntoTheSheetOutlivesQuitTermAndKill) {
    selectWithXclip(QStringLiteral("picked"));
    const auto kept = [] {
        QFile file(AppPaths::dataDir() + "/capture-draft.json");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const struct {
        const char* how;
        QString typed;
    } ends[] = {{"ctrl+q", " one"}, {"SIGTERM", " two"}, {"SIGKILL", " three"}};
    QString expected = QStringLiteral("picked");
    bool first = true;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        startProgram();
        // The main window has come forward, as after any start.
        ASSERT_FALSE(mainWindow().isEmpty()) << log();
        test::spin(1500);
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+s"}));
        ASSERT_TRUE(waitUntil([&] { return sheetText() == expected; }, 10000))
            << sheetText().value_or("<no sheet>").toStdString() << "\n" << log();
        if (!first) {
            // Kept from before; the selection waits for the answer.
            ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Keep mine")); }, 5000));
            ASSERT_TRUE(press(QStringLiteral("Keep mine")));
            ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Keep mine")); }, 5000));
        }
        first = false;
        test::spin(500);
        ASSERT_TRUE(xdotool({"type", "--delay", "20", end.typed}));
        expected += end.typed;
        ASSERT_TRUE(waitUntil([&] { return sheetText() == expected; }, 5000))
            << sheetText().value_or("<no sheet>").toStdString() << " focus: "
            << test::xdoOutput({"getwindowfocus", "getwindowname"}).toStdString();
        if (QLatin1String(end.how) == QLatin1String("ctrl+q")) {
            ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
        } else if (QLatin1String(end.how) == QLatin1String("SIGTERM")) {
            ::kill(pid_t(program.processId()), SIGTERM);
        } else {
            test::spin(1500); // past the draft's one second
            ::kill(pid_t(program.processId()), SIGKILL);
        }
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_TRUE(kept().contains("\"" + expected + "\"")) << kept().toStdString();
    }
}

// A slow hand holds the shortcut down while the X server repeats its key:
// whatever the hold, the repeat and the selection, the desktop has its
// keyboard back soon after the release, the sheet's own fields take keys,
// and Cancel leaves nothing held.
struct HeldChord {
    bool selected;
    bool autoRepeat;
};

class CaptureChordHeld : public CaptureProgram, public ::testing::WithParamInterface<HeldChord> {};

TEST_P(CaptureChordHeld, TheKeyboardComesBackAfterTheReleaseAndTheSheetTakesKeys) {
    const HeldChord row = GetParam();
    // Trusted: with nothing selected the sheet opens with its hint, not the
    // question.
    ASSERT_TRUE(session->setEnabled(true));
    if (row.selected)
        selectWithXclip(QStringLiteral("held chord"));
    test::AutoRepeat repeat(row.autoRepeat);
    startProgram();
    // The main window comes forward after any start: not in the middle of
    // a round.
    ASSERT_FALSE(mainWindow().isEmpty()) << log();
    test::spin(1000);
    const struct {
        int holdMs;
        QString title; // no letter twice in a row: a busy machine's typing may repeat one
    } holds[] = {{100, QStringLiteral("quick")}, {1000, QStringLiteral("slow")}, {3000, QStringLiteral("slower")}};
    // The title field's text with each run of one letter as one.
    const auto typedTitle = [&] {
        QString typed;
        for (const QChar c : textOf(QStringLiteral("Title (optional)")).value_or(QString())) {
            if (typed.isEmpty() || typed.back() != c)
                typed += c;
        }
        return typed;
    };
    for (const auto& [holdMs, title] : holds) {
        SCOPED_TRACE("held " + std::to_string(holdMs) + " ms");
        // Keys left down would be down for every later test of the server.
        auto up = qScopeGuard([] { test::xdo({"keyup", "ctrl+alt+s"}); });
        ASSERT_TRUE(test::xdo({"keydown", "ctrl+alt+s"}));
        test::spin(holdMs);
        // The capture waits for the release: the key's repeats are none.
        EXPECT_FALSE(captureWindowShows()) << "the sheet came while the keys were held";
        ASSERT_TRUE(test::xdo({"keyup", "ctrl+alt+s"}));
        up.dismiss();
        EXPECT_TRUE(test::keyboardFreeWithin(6000)) << "the keyboard is still held after the release";
        ASSERT_TRUE(waitUntil(captureWindowShows, 10000)) << log();
        ASSERT_TRUE(waitUntil([&] { return sheetText() == (row.selected ? QStringLiteral("held chord") : QString()); }))
            << sheetText().value_or("<no sheet>").toStdString();

        ASSERT_TRUE(click(QStringLiteral("Title (optional)")));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", title}));
        EXPECT_TRUE(waitUntil([&] { return typedTitle() == title; }))
            << "title: " << textOf(QStringLiteral("Title (optional)")).value_or("<no title field>").toStdString()
            << "; text: " << sheetText().value_or("<no sheet>").toStdString() << "; focus: "
            << test::xdoOutput({"getwindowfocus", "getwindowname"}).toStdString();

        ASSERT_TRUE(press(QStringLiteral("Cancel")));
        ASSERT_TRUE(waitUntil([&] { return !captureWindowShows(); }));
        EXPECT_TRUE(test::keyboardFreeWithin(6000)) << "the keyboard is held after Cancel";
        if (HasFailure())
            return; // the next holds would only meet a seized keyboard
    }
}

INSTANTIATE_TEST_SUITE_P(, CaptureChordHeld,
                         ::testing::Values(HeldChord{false, true}, HeldChord{false, false}, HeldChord{true, true},
                                           HeldChord{true, false}),
                         [](const ::testing::TestParamInfo<HeldChord>& info) {
                             return std::string(info.param.selected ? "Selection" : "NoSelection") +
                                    (info.param.autoRepeat ? "RepeatOn" : "RepeatOff");
                         });

// The shortcut and a steady typist's words in one stream of keys, 15 ms a
// key, then SIGKILL: what was typed 3.5 s before the kill is in the kept
// draft. The stream marks when its first part has gone out.
TEST_F(CaptureProgram, SteadyTypingInTheSheetIsOnDiskWithinThreeSecondsOfAKill) {
    selectWithXclip(QStringLiteral("picked"));
    startProgram();
    ASSERT_FALSE(mainWindow().isEmpty()) << log();
    test::spin(1500);
    const auto words = [](int from, int count) {
        QStringList list;
        for (int i = from; i < from + count; ++i)
            list << QStringLiteral("snip%1").arg(i);
        return list.join(u' ') + u' ';
    };
    const QString mark = QDir::homePath() + "/steady-mark";
    QProcess typist;
    typist.start("sh", {"-c",
                        "xdotool key ctrl+alt+s type --delay 30 \"$1\" && touch \"$3\" && "
                        "exec xdotool type --delay 30 \"$2\"",
                        "typist", words(0, 40), words(40, 90), mark});
    ASSERT_TRUE(typist.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(mark); }, 60000)) << "the first words never went out";
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 3500)
        test::spin(50);
    const bool typing = typist.state() != QProcess::NotRunning;
    ASSERT_EQ(program.state(), QProcess::Running) << log();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(30000));
    // Its keys stop with it, and none is left down for the tests after it.
    EXPECT_TRUE(test::endTypist(typist, QString())) << "a key is still down after the typist ended";
    EXPECT_TRUE(typing) << "the typing ended before the kill: no steady typing was killed";
    QFile kept(AppPaths::dataDir() + "/capture-draft.json");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "no draft kept";
    // The newest words of the first part: a write holds the whole text.
    EXPECT_TRUE(kept.readAll().contains(words(10, 30).trimmed().toUtf8()))
        << "typed 3.5 s before the kill, not in the kept draft";
}

} // namespace
} // namespace vantle
