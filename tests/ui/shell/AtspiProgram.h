#pragma once

// The built program read over AT-SPI: started in the test's HOME under
// Xvfb on a private session bus with the desktop's accessibility bus, its
// tree walked, its controls pressed by name and the keyboard followed as
// real keys move it.

// AT-SPI's headers pull in GLib, whose "signals" clashes with Qt's keyword
// macro; they come first.
#include <atspi/atspi.h>

#include "AtspiWholeTree.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/AccessibilityBus.h"
#include "support/HeldKeys.h"
#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace vantle::test {


inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// One object of the tree as read at one moment; holds its AT-SPI handle.
struct Node {
    std::shared_ptr<AtspiAccessible> handle;
    QString name;
    AtspiRole role = ATSPI_ROLE_INVALID;
    QString roleName;
    bool focusable = false;
    bool enabled = false;
    bool focused = false;
    QRect rect;
    QString parentName;
    AtspiRole parentRole = ATSPI_ROLE_INVALID;
    int depth = 0;

    QString describe() const {
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7 \"%8\"")
            .arg(roleName, name)
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height())
            .arg(QString::fromUtf8(atspi_role_get_name(parentRole)), parentName);
    }
};

inline std::shared_ptr<AtspiAccessible> own(AtspiAccessible* object) {
    return std::shared_ptr<AtspiAccessible>(object, [](AtspiAccessible* o) {
        if (o)
            g_object_unref(o);
    });
}

// The children of `parent`, each held.
inline std::vector<std::shared_ptr<AtspiAccessible>> childrenOf(AtspiAccessible* parent) {
    std::vector<std::shared_ptr<AtspiAccessible>> children;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(parent, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        auto child = own(atspi_accessible_get_child_at_index(parent, i, &error));
        g_clear_error(&error);
        if (child)
            children.push_back(std::move(child));
    }
    return children;
}

inline QString nameOf(AtspiAccessible* object) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(object, &error);
    g_clear_error(&error);
    const QString text = QString::fromUtf8(name ? name : "");
    g_free(name);
    return text;
}

inline bool hasState(AtspiAccessible* object, AtspiStateType state) {
    atspi_accessible_clear_cache(object);
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// The whole text of a text interface.
inline QString textOf(AtspiText* text) {
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text, &error);
    g_clear_error(&error);
    gchar* content = atspi_text_get_text(text, 0, count, &error);
    g_clear_error(&error);
    const QString read = QString::fromUtf8(content ? content : "");
    g_free(content);
    return read;
}

// The whole text of a text object; empty for others.
inline QString textOf(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return {};
    const QString read = textOf(text);
    g_object_unref(text);
    return read;
}

inline QRect extentsOf(AtspiAccessible* object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component)
        return {};
    GError* error = nullptr;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_clear_error(&error);
    g_object_unref(component);
    if (!r)
        return {};
    const QRect rect(r->x, r->y, r->width, r->height);
    g_free(r);
    return rect;
}

// `object` as a node of the tree, below `parentNode`; `showing` says
// whether it shows.
inline Node nodeOf(const std::shared_ptr<AtspiAccessible>& object, const Node& parentNode, int depth,
                   bool* showing) {
    GError* error = nullptr;
    atspi_accessible_clear_cache(object.get());
    AtspiStateSet* states = atspi_accessible_get_state_set(object.get());
    *showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING) &&
               atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
    Node node;
    node.handle = object;
    node.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    node.focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    node.enabled = states && atspi_state_set_contains(states, ATSPI_STATE_SENSITIVE);
    if (states)
        g_object_unref(states);
    if (!*showing)
        return node;
    node.name = nameOf(object.get());
    node.role = atspi_accessible_get_role(object.get(), &error);
    g_clear_error(&error);
    node.roleName = QString::fromUtf8(atspi_role_get_name(node.role));
    node.rect = extentsOf(object.get());
    node.parentName = parentNode.name;
    node.parentRole = parentNode.role;
    node.depth = depth;
    return node;
}

// Every object below `parent` that is showing, depth first in the tree's
// order. Objects that are not showing are left out with what is under them.
inline void collect(const std::shared_ptr<AtspiAccessible>& parent, const Node& parentNode, int depth,
             std::vector<Node>& out, int& budget) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(parent.get(), &error);
    g_clear_error(&error);
    for (gint i = 0; i < count && budget > 0; ++i, --budget) {
        auto child = own(atspi_accessible_get_child_at_index(parent.get(), i, &error));
        g_clear_error(&error);
        if (!child)
            continue;
        bool showing = false;
        const Node node = nodeOf(child, parentNode, depth, &showing);
        if (!showing)
            continue;
        out.push_back(node);
        collect(child, node, depth + 1, out, budget);
    }
}

class AtspiProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        for (const char* tool : {"dbus-daemon", "xdotool"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        }
        if (!AccessibilityBus::installed())
            GTEST_SKIP() << "at-spi2-core is not installed (scripts/install-deps.sh)";
        bus = std::make_unique<AccessibilityBus>();
        ASSERT_TRUE(bus->ready());
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        const int started = atspi_init();
        ASSERT_TRUE(started == 0 || started == 1) << started;
        atspi_set_timeout(5000, 5000);
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        bus.reset();
    }

    // `environment` adds to the program's own.
    void start(bool onboarded, const QList<QPair<QString, QString>>& environment = {}) {
        Defaults(AppPaths::configDir() + "/defaults.json").setBool("onboardingCompleted", onboarded);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus->address());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        mcpPort = quint16(freeLoopbackPort());
        env.insert("VANTLE_MCP_PORT", QString::number(mcpPort));
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        // The agent tools the start-up looks for: ones that do nothing.
        const QString bin = AppPaths::homeDir() + "/bin";
        QDir().mkpath(bin);
        for (const char* tool : {"claude", "codex"}) {
            QFile file(bin + "/" + tool);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 0\n");
            file.close();
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        env.insert("PATH", bin + ":" + env.value("PATH"));
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        releaseKeysLeftHeld();
        program.start(builtProgram(VANTLE_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return application() != nullptr; }, 60000)) << log();
    }
    std::string log() {
        printed += QString::fromUtf8(program.readAll());
        return printed.toStdString();
    }

    std::shared_ptr<AtspiAccessible> application() {
        auto desktop = own(atspi_get_desktop(0));
        for (auto& app : childrenOf(desktop.get())) {
            GError* error = nullptr;
            const qint64 pid = atspi_accessible_get_process_id(app.get(), &error);
            g_clear_error(&error);
            if (pid == program.processId())
                return app;
        }
        return nullptr;
    }

    // What is showing now, every window of the program.
    std::vector<Node> walk() {
        std::vector<Node> nodes;
        auto app = application();
        if (!app)
            return nodes;
        Node root;
        root.name = nameOf(app.get());
        root.role = ATSPI_ROLE_APPLICATION;
        int budget = 20000;
        collect(app, root, 0, nodes, budget);
        return nodes;
    }
    // The window that `inside` lies in and what shows in it, the window
    // first: also a popup's (a popover, a menu), which the application's
    // windows leave out, as every desktop toolkit does, and which a screen
    // reader reaches from the object that takes the keys.
    static std::vector<Node> walkWindowOf(const std::shared_ptr<AtspiAccessible>& inside) {
        std::vector<Node> nodes;
        std::shared_ptr<AtspiAccessible> window = inside;
        for (int up = 0; window && up < 64; ++up) {
            GError* error = nullptr;
            auto parent = own(atspi_accessible_get_parent(window.get(), &error));
            g_clear_error(&error);
            const AtspiRole role = parent ? atspi_accessible_get_role(parent.get(), &error) : ATSPI_ROLE_INVALID;
            g_clear_error(&error);
            if (!parent || role == ATSPI_ROLE_APPLICATION)
                break;
            window = parent;
        }
        if (!window)
            return nodes;
        Node application;
        application.role = ATSPI_ROLE_APPLICATION;
        bool showing = false;
        const Node top = nodeOf(window, application, 0, &showing);
        if (!showing)
            return nodes;
        nodes.push_back(top);
        int budget = 5000;
        collect(window, top, 1, nodes, budget);
        return nodes;
    }

    static void dump(const std::vector<Node>& nodes) {
        {
            for (const Node& node : nodes)
                std::printf("%s%s%s%s\n", QString(node.depth * 2, u' ').toUtf8().constData(),
                            node.focusable ? "[F] " : "", node.focused ? "[*] " : "",
                            node.describe().toUtf8().constData());
        }
    }

    static const Node* find(const std::vector<Node>& nodes, const QString& name, AtspiRole role = ATSPI_ROLE_INVALID,
                            bool prefix = false) {
        for (const Node& node : nodes) {
            if ((prefix ? node.name.startsWith(name) : node.name == name) &&
                (role == ATSPI_ROLE_INVALID || node.role == role))
                return &node;
        }
        return nullptr;
    }
    bool shows(const QString& name) {
        const auto nodes = walk();
        return find(nodes, name) != nullptr;
    }
    bool showsRole(const QString& name, AtspiRole role) {
        const auto nodes = walk();
        return find(nodes, name, role) != nullptr;
    }
    bool showsEnabled(const QString& name, AtspiRole role) {
        const auto nodes = walk();
        const Node* node = find(nodes, name, role);
        return node && hasState(node->handle.get(), ATSPI_STATE_ENABLED);
    }
    // Presses a control the tree shows by its name, as a screen reader does.
    bool press(const QString& name, bool prefix = false) {
        const auto nodes = walk();
        const Node* node = find(nodes, name, ATSPI_ROLE_INVALID, prefix);
        if (!node)
            return false;
        AtspiAction* action = atspi_accessible_get_action_iface(node->handle.get());
        if (!action)
            return false;
        GError* error = nullptr;
        const bool done = atspi_action_do_action(action, 0, &error);
        g_clear_error(&error);
        g_object_unref(action);
        return done;
    }
    bool key(const QString& keys) { return xdotool({"key", "--clearmodifiers", keys}); }

    // Every showing focusable object has a name and a role that says what
    // it is, and the windows are windows or dialogs; returns the faults.
    static QStringList faults(const std::vector<Node>& nodes) {
        QStringList found;
        for (const Node& node : nodes) {
            if (node.depth == 0 && node.role != ATSPI_ROLE_FRAME && node.role != ATSPI_ROLE_DIALOG &&
                node.role != ATSPI_ROLE_WINDOW)
                found << QStringLiteral("not a window: ") + node.describe();
            if ((node.depth == 0 || node.role == ATSPI_ROLE_DIALOG || node.role == ATSPI_ROLE_ALERT) &&
                node.name.trimmed().isEmpty())
                found << QStringLiteral("a window without a name: ") + node.describe();
            if (!node.focusable)
                continue;
            if (node.name.trimmed().isEmpty())
                found << QStringLiteral("no name: ") + node.describe();
            switch (node.role) {
            case ATSPI_ROLE_FILLER:
            case ATSPI_ROLE_UNKNOWN:
            case ATSPI_ROLE_INVALID:
            case ATSPI_ROLE_REDUNDANT_OBJECT:
                found << QStringLiteral("no role: ") + node.describe();
                break;
            case ATSPI_ROLE_RADIO_BUTTON:
                if (node.parentName.isEmpty())
                    found << QStringLiteral("a radio button outside a named group: ") + node.describe();
                break;
            default:
                break;
            }
        }
        return found;
    }

    // Walks what shows now and fails on each fault; also checks the roles
    // this screen must have.
    std::vector<Node> check(const QString& screen, const QList<QPair<QString, AtspiRole>>& roles = {}) {
        const std::vector<Node> nodes = walk();
        if (qEnvironmentVariableIsSet("VANTLE_WALK_DUMP")) {
            std::printf("---- %s\n", qPrintable(screen));
            dump(nodes);
        }
        for (const QString& fault : faults(nodes))
            ADD_FAILURE() << screen.toStdString() << ": " << fault.toStdString();
        for (const auto& [name, role] : roles)
            EXPECT_TRUE(find(nodes, name, role))
                << screen.toStdString() << ": no " << atspi_role_get_name(role) << " \"" << name.toStdString()
                << "\"";
        return nodes;
    }

    // The showing object that has the keyboard, looked for among `nodes`
    // first and then in a fresh walk.
    const Node* focusedIn(const std::vector<Node>& nodes) {
        // A view's current item reads as focused also while the keyboard is
        // elsewhere: a widget that has it wins.
        const Node* item = nullptr;
        for (const Node& node : nodes) {
            if (!node.focusable || !hasState(node.handle.get(), ATSPI_STATE_FOCUSED))
                continue;
            const bool viewItem = node.role == ATSPI_ROLE_TABLE_CELL || node.role == ATSPI_ROLE_TREE_ITEM;
            if (!viewItem)
                return &node;
            item = item ? item : &node;
        }
        return item;
    }

    // For a failure's message: the objects that read as focused anywhere in
    // the tree, shown or not, and the X window that has the keyboard.
    QString whereFocusIs() {
        QStringList found;
        std::function<void(AtspiAccessible*, int)> visit = [&](AtspiAccessible* parent, int depth) {
            for (const auto& child : childrenOf(parent)) {
                if (hasState(child.get(), ATSPI_STATE_FOCUSED)) {
                    GError* error = nullptr;
                    const AtspiRole role = atspi_accessible_get_role(child.get(), &error);
                    g_clear_error(&error);
                    found << QStringLiteral("%1 \"%2\" showing %3 visible %4 focusable %5")
                                 .arg(QString::fromUtf8(atspi_role_get_name(role)), nameOf(child.get()))
                                 .arg(hasState(child.get(), ATSPI_STATE_SHOWING))
                                 .arg(hasState(child.get(), ATSPI_STATE_VISIBLE))
                                 .arg(hasState(child.get(), ATSPI_STATE_FOCUSABLE));
                }
                if (depth < 40)
                    visit(child.get(), depth + 1);
            }
        };
        QStringList windows;
        if (auto app = application()) {
            visit(app.get(), 0);
            for (const auto& window : childrenOf(app.get()))
                windows << QStringLiteral("\"%1\" active %2 showing %3")
                               .arg(nameOf(window.get()))
                               .arg(hasState(window.get(), ATSPI_STATE_ACTIVE))
                               .arg(hasState(window.get(), ATSPI_STATE_SHOWING));
        }
        QProcess xdo;
        xdo.start(QStringLiteral("xdotool"), {"getwindowfocus", "getwindowname"});
        xdo.waitForFinished(5000);
        return QStringLiteral("windows: %1; focused in the tree: %2; X focus on: %3")
            .arg(windows.join(QStringLiteral(", ")),
                 found.isEmpty() ? QStringLiteral("nothing") : found.join(QStringLiteral(", ")),
                 QString::fromUtf8(xdo.readAll()).trimmed());
    }

    // Tab goes round the screen: every stop is an object the tree shows,
    // and the stops follow the screen's order (top bar, then each column
    // or pane left to right, top to bottom in it), wrapping once.
    void tabRound(const QString& screen, int most = 60) {
        std::vector<Node> nodes = walk();
        QList<Node> stops;
        for (int step = 0; step < most; ++step) {
            // A text of several lines takes Tab as text; Ctrl+Tab leaves it.
            const bool inText = !stops.isEmpty() &&
                                hasState(stops.last().handle.get(), ATSPI_STATE_MULTI_LINE) &&
                                hasState(stops.last().handle.get(), ATSPI_STATE_EDITABLE);
            ASSERT_TRUE(key(inText ? "ctrl+Tab" : "Tab"));
            const Node* focused = nullptr;
            waitUntil(
                [&] {
                    focused = focusedIn(nodes);
                    if (!focused) {
                        nodes = walk();
                        focused = focusedIn(nodes);
                    }
                    return focused != nullptr;
                },
                3000);
            if (!focused) {
                ADD_FAILURE() << screen.toStdString() << ": Tab number " << step + 1
                              << " left the focus on an object the tree does not show, after "
                              << (stops.isEmpty() ? QString("nothing") : stops.last().describe()).toStdString()
                              << "\n" << whereFocusIs().toStdString();
                return;
            }
            if (!stops.isEmpty() && focused->handle == stops.first().handle)
                break;
            // One object's place in the tree may be read afresh: compare
            // the handles.
            bool seen = false;
            for (const Node& stop : stops)
                seen = seen || stop.handle == focused->handle;
            if (seen) {
                QStringList order;
                for (const Node& stop : stops)
                    order << stop.describe();
                ADD_FAILURE() << screen.toStdString() << ": Tab came back to " << focused->describe().toStdString()
                              << " before going round, after\n  " << order.join("\n  ").toStdString();
                return;
            }
            stops << *focused;
            if (isContainer(focused->role))
                ADD_FAILURE() << screen.toStdString() << ": a container takes a Tab stop: "
                              << focused->describe().toStdString();
            if (hasState(focused->handle.get(), ATSPI_STATE_EDITABLE))
                expectOneFocused(screen + ": " + focused->describe());
        }
        ASSERT_FALSE(stops.isEmpty()) << screen.toStdString();
        // One stop on a screen of several controls: Tab is held there. A
        // control turned off takes no stop.
        const std::vector<Node> shown = walk();
        const auto focusable =
            std::count_if(shown.begin(), shown.end(), [](const Node& n) { return n.focusable && n.enabled; });
        EXPECT_TRUE(stops.size() > 1 || focusable <= 1)
            << screen.toStdString() << ": Tab never leaves " << stops.first().describe().toStdString();
        QStringList order;
        int backwards = 0;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            const Node& to = stops.at(i);
            const Node& from = stops.at(i == 0 ? stops.size() - 1 : i - 1);
            order << to.describe();
            // Up, without going on to the next column or pane on the right.
            if (stops.size() > 1 && to.rect.center().y() < from.rect.top() &&
                to.rect.center().x() <= from.rect.right())
                ++backwards;
        }
        EXPECT_LE(backwards, 1) << screen.toStdString() << ": Tab leaves screen order:\n  "
                                << order.join("\n  ").toStdString();
        if (qEnvironmentVariableIsSet("VANTLE_WALK_DUMP"))
            std::printf("---- Tab order of %s:\n  %s\n", qPrintable(screen), qPrintable(order.join("\n  ")));
    }

    // Every object of the program, shown or not.
    std::vector<TreeObject> programTree() {
        const auto app = application();
        return app ? wholeTree(app.get()) : std::vector<TreeObject>();
    }
    // One object reads as focused at a time, hidden ones included.
    void expectOneFocused(const QString& where) {
        const QStringList focused = focusedObjects(programTree());
        EXPECT_LE(focused.size(), 1) << where.toStdString() << ": focused at once: "
                                     << focused.join(", ").toStdString();
    }

    // Waits for an object of this name (and role) to show.
    bool waitFor(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int ms = 20000) {
        return waitUntil([&] { return showsRole(name, role); }, ms);
    }
    bool waitGone(const QString& name, int ms = 10000) {
        return waitUntil([&] { return !shows(name); }, ms);
    }

    std::unique_ptr<AccessibilityBus> bus;
    quint16 mcpPort = 0; // the program's local server
    QProcess program;
    QString printed;
};

} // namespace vantle::test
