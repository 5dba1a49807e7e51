// Where real keys leave the keyboard in the built program, read over AT-SPI
// as a screen reader hears it: each step of a table is a key, the object
// that has the keyboard after it, and the objects that may report taking it
// on the way; any other focus event is a fault.
#include "AtspiProgram.h"
#include "FocusEvents.h"

#include "support/ProgramMcp.h"
#include "support/ProgramOnDisplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

namespace vantle {
namespace {

using namespace test;

class FocusPaths : public AtspiProgram {
protected:
    void TearDown() override {
        events.reset();
        AtspiProgram::TearDown();
    }
    void startListening() {
        events = std::make_unique<FocusEvents>(program.processId());
        ASSERT_TRUE(events->listening());
    }

    // Starts the program and adds `titles` to This Week by keys, back on
    // the board after.
    void startWithCards(const QStringList& titles) {
        start(true);
        ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
        ASSERT_TRUE(press("Add card to This Week"));
        spin(600);
        for (const QString& title : titles) {
            ASSERT_TRUE(xdotool({"type", "--delay", "30", title}));
            ASSERT_TRUE(key("Return"));
            ASSERT_TRUE(waitFor(title, ATSPI_ROLE_LIST_ITEM, 10000)) << title.toStdString();
        }
        ASSERT_TRUE(key("Escape"));
        spin(600);
    }

    // The object that has the keyboard, as `role "name"`; empty for none.
    QString focus() {
        const std::vector<Node> nodes = walk();
        const Node* node = focusedIn(nodes);
        return node ? FocusEvents::describe(node->handle.get()) : QString();
    }

    struct Step {
        QString keys;          // for xdotool key; empty: `text` is typed
        QString text;          // typed after the keys
        QString lands;         // where the keyboard ends
        QStringList passes;    // what else may take it on the way
    };
    // Runs the steps; each one's focus events are its landing and passes only.
    void run(const QString& path, const QList<Step>& steps) {
        for (const Step& step : steps) {
            const QString what = path + ": " + (step.keys.isEmpty() ? step.text : step.keys);
            events->clear();
            if (!step.keys.isEmpty()) {
                ASSERT_TRUE(key(step.keys));
            }
            if (!step.text.isEmpty()) {
                ASSERT_TRUE(xdotool({"type", "--delay", "40", step.text}));
            }
            EXPECT_TRUE(waitUntil([&] { return landed() == step.lands; }, 10000))
                << what.toStdString() << ": the keys are on " << landed().toStdString() << " ("
                << events->taken().join(", ").toStdString() << ")\n"
                << whereFocusIs().toStdString();
            spin(400); // late focus events
            // An object gone before its role could be read (a closed field,
            // a row of a reloaded outline) says nothing about where the keys
            // went.
            for (const QString& taken : events->taken())
                EXPECT_TRUE(taken == step.lands || step.passes.contains(taken) || taken.startsWith("invalid "))
                    << what.toStdString() << ": " << taken.toStdString() << " took the keys on the way ("
                    << events->taken().join(", ").toStdString() << ")";
        }
    }

    // Where the keys are: the object of the tree that has them; in a popup
    // (a popover, a menu), which the tree leaves out as every desktop
    // toolkit does, the one that last reported taking them.
    QString landed() {
        if (!events->last().isEmpty())
            heard = events->last();
        const QString inTree = focus();
        return inTree.isEmpty() ? heard : inTree;
    }
    QString heard;

    // Gives the keyboard to the showing object of that name, as a screen
    // reader's own command does: for a test's setting up only.
    bool grabFocus(const QString& name) {
        const std::vector<Node> nodes = walk();
        const Node* node = find(nodes, name);
        AtspiComponent* component = node ? atspi_accessible_get_component_iface(node->handle.get()) : nullptr;
        if (!component)
            return false;
        GError* error = nullptr;
        const bool done = atspi_component_grab_focus(component, &error);
        g_clear_error(&error);
        g_object_unref(component);
        return done;
    }
    // Tab (or `keys`) until the keyboard is on `target`; false when it never gets there.
    bool keysTo(const QString& target, const QString& keys = QStringLiteral("Tab"), int most = 60) {
        for (int i = 0; i < most; ++i) {
            if (focus() == target)
                return true;
            if (!key(keys))
                return false;
            spin(150);
        }
        return focus() == target;
    }
    // The rectangle of the showing object of that name.
    QRect rectOf(const QString& name) {
        const std::vector<Node> nodes = walk();
        const Node* node = find(nodes, name);
        return node ? node->rect : QRect();
    }
    QRect focusRect() {
        const std::vector<Node> nodes = walk();
        const Node* node = focusedIn(nodes);
        return node ? node->rect : QRect();
    }

    std::unique_ptr<FocusEvents> events;
};

// The files screen: its outline's rows by name and the ones shown selected.
class FilesFocusPaths : public FocusPaths {
protected:
    void SetUp() override {
        FocusPaths::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vault = AppPaths::homeDir() + "/Notes";
        QDir().mkpath(vault);
        for (const char* name : {"alpha", "chart", "cobalt"}) {
            QFile file(vault + "/" + name + ".md");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("# ") + name + "\n");
        }
        registerVault(vault);
    }
    QStringList selectedRows() {
        QStringList names;
        for (const Node& node : walk())
            if (node.role == ATSPI_ROLE_TABLE_CELL && hasState(node.handle.get(), ATSPI_STATE_SELECTED))
                names << node.name;
        return names;
    }
    // The program on its files screen, every focus event heard from then on.
    void openFiles() {
        start(true);
        ASSERT_TRUE(waitFor("Files", ATSPI_ROLE_INVALID, 60000)) << log();
        startListening();
        ASSERT_TRUE(press("Files"));
        ASSERT_TRUE(waitFor("Search files"));
        spin(1000);
    }
    static QString openFileId() {
        return Defaults(AppPaths::configDir() + "/defaults.json").string("filesView.selectedFileId").value_or(QString());
    }

    QString vault;
    const QString editor = QStringLiteral("text \"Editor\"");
    const QString field = QStringLiteral("text \"Search files\"");
};

// Typing in the search, clearing it, a new file and a folder made and
// named: the open note stays open and is the one selected row, and the
// keys pass over no other note's row.
TEST_F(FilesFocusPaths, TheOutlineKeepsTheOpenNote) {
    openFiles();
    ASSERT_FALSE(HasFatalFailure());
    const QString tree = QStringLiteral("tree \"Files\"");
    const QString notes = QStringLiteral("table cell \"Notes\"");
    // From the search field by Tab into the outline, the folder opened, and
    // alpha by its name: Return opens it for typing.
    run("open alpha", {{"ctrl+f", {}, field, {}},
                       {"Tab", {}, "push button \"Filter files by tag\"", {}},
                       {"Tab", {}, tree, {notes}},
                       {"Right", {}, tree, {notes}},
                       {{}, "alpha", tree, {"table cell \"alpha\""}},
                       {"Return", {}, editor, {}}});
    ASSERT_TRUE(waitUntil([&] { return !openFileId().isEmpty(); }));
    const QString alpha = openFileId();

    ASSERT_TRUE(grabFocus("Search files"));
    ASSERT_TRUE(waitUntil([&] { return focus() == field; }));
    run("search", {{"ctrl+a", "c", field, {}}});
    ASSERT_TRUE(waitFor("chart", ATSPI_ROLE_LIST_ITEM));
    spin(500);
    EXPECT_EQ(openFileId(), alpha) << "a search opened another note";
    run("clear", {{"Escape", {}, field, {}}});
    ASSERT_TRUE(waitFor("alpha", ATSPI_ROLE_TABLE_CELL));
    spin(500);
    EXPECT_EQ(selectedRows(), QStringList{"alpha"});
    EXPECT_EQ(openFileId(), alpha);

    // A new file is the open note, and the only selected row.
    run("new file", {{"ctrl+shift+n", {}, editor, {}}});
    ASSERT_TRUE(waitUntil([&] { return openFileId() != alpha && !openFileId().isEmpty(); }));
    ASSERT_TRUE(waitFor("Untitled", ATSPI_ROLE_TABLE_CELL));
    spin(500);
    EXPECT_EQ(selectedRows(), QStringList{"Untitled"});
    const QString untitled = openFileId();

    // A folder made and named keeps the keys on its row; the open note
    // stays open and selected.
    // The rename field, a row's editor, is not in the tree a screen reader
    // walks: typing into it is checked on disk.
    ASSERT_TRUE(key("ctrl+alt+n"));
    ASSERT_TRUE(waitUntil([&] { return QDir(vault + "/New Folder").exists(); }));
    spin(800);
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Ideas"}));
    spin(400);
    // On the way the outline reports its current row as it takes the keys
    // back from the field: the open note's or the folder's.
    run("new folder", {{"Return", {}, tree,
                        {"table cell \"New Folder\"", "table cell \"Untitled\"", "table cell \"Ideas\""}}});
    EXPECT_TRUE(waitUntil([&] { return QDir(vault + "/Ideas").exists(); }));
    ASSERT_TRUE(waitFor("Ideas", ATSPI_ROLE_TABLE_CELL));
    EXPECT_TRUE(waitUntil([&] { return events->last() == "table cell \"Ideas\""; }))
        << "the keys are not on the named folder's row: " << events->taken().join(", ").toStdString();
    spin(500);
    EXPECT_EQ(selectedRows(), QStringList{"Untitled"});
    EXPECT_EQ(openFileId(), untitled);
}

// The board: an agent moves the card whose tile has the keys, Escape in
// the inspector's title, and Shift+Tab from the inspector's first control:
// the keys stay on a control in sight and pass through nothing else.
TEST_F(FocusPaths, BoardKeysStayInSight) {
    ASSERT_NO_FATAL_FAILURE(startWithCards({"One", "Two", "Three"}));
    startListening();
    ASSERT_TRUE(keysTo("list item \"Two\"")) << focus().toStdString();

    // An agent moves it to Done: the tile that took its place has the keys.
    ProgramMcp mcp(mcpPort);
    const QString listed = mcp.callTool("list_tasks");
    QString id;
    for (const QJsonValue& card : QJsonDocument::fromJson(listed.toUtf8()).object().value("cards").toArray())
        if (card.toObject().value("title").toString() == "Two")
            id = card.toObject().value("id").toString();
    ASSERT_FALSE(id.isEmpty()) << listed.toStdString();
    events->clear();
    mcp.callTool("move_task", {{"id", id}, {"column", "Done"}});
    EXPECT_TRUE(waitUntil([&] { return focus() == "list item \"Three\""; }, 10000)) << focus().toStdString();
    spin(600);
    for (const QString& taken : events->taken())
        EXPECT_EQ(taken, "list item \"Three\"") << "on the way: " << events->taken().join(", ").toStdString();

    // The inspector: Escape in its title leaves the keys on its next
    // control, ringed; Shift+Tab from its first control goes to a control of
    // the board that it does not cover.
    ASSERT_TRUE(press("Three"));
    ASSERT_TRUE(waitFor("Card title"));
    spin(800);
    ASSERT_TRUE(keysTo("text \"Card title\"")) << focus().toStdString();
    events->clear();
    ASSERT_TRUE(key("Escape"));
    spin(600);
    const QString afterTitle = focus();
    EXPECT_TRUE(afterTitle.startsWith("push button")) << afterTitle.toStdString();
    EXPECT_TRUE(shows("Card title")) << "Escape in the title closed the inspector";
    for (const QString& taken : events->taken())
        EXPECT_EQ(taken, afterTitle) << "on the way: " << events->taken().join(", ").toStdString();

    const QRect inspector = rectOf("Card inspector");
    ASSERT_FALSE(inspector.isEmpty());
    ASSERT_TRUE(keysTo("push button \"Add due date\"", "shift+Tab")) << focus().toStdString();
    events->clear();
    ASSERT_TRUE(key("shift+Tab"));
    spin(600);
    const QRect landed = focusRect();
    EXPECT_FALSE(landed.isEmpty()) << whereFocusIs().toStdString();
    EXPECT_FALSE(inspector.contains(landed.center()))
        << focus().toStdString() << " lies under the inspector (" << events->taken().join(", ").toStdString() << ")";
    EXPECT_EQ(events->taken().size(), 1) << events->taken().join(", ").toStdString();
}

static const QString kAddTag = QStringLiteral("push button \"Add tag\"");

// The tag picker by keys alone: tags made from its search field; Tab and
// Shift+Tab go round the field, the chosen row and its Rename, Change color
// and Delete; the arrows move between rows; Return and Space act, and the
// keys rest after each action on what comes next, passing through nothing.
TEST_F(FocusPaths, EveryTagPickerActionByKeys) {
    ASSERT_NO_FATAL_FAILURE(startWithCards({"One"}));
    ASSERT_TRUE(press("One"));
    ASSERT_TRUE(waitFor("Card title"));
    spin(800);
    startListening();
    ASSERT_TRUE(keysTo(kAddTag)) << focus().toStdString();
    const QString field = QStringLiteral("text \"Search or create tag\"");
    const auto item = [](const QString& name) { return QStringLiteral("list item \"%1\"").arg(name); };
    const auto button = [](const QString& name) { return QStringLiteral("push button \"%1\"").arg(name); };
    // The arrows in the field tell a screen reader the row they chose.
    run("tags made", {{"Return", {}, field, {}},
                      {{}, "plan", field, {}},
                      {"Return", {}, field, {}},
                      {{}, "ux", field, {}},
                      {"Return", {}, field, {}}});
    run("round the popover", {{"Tab", {}, item("plan"), {}},
                              {"Tab", {}, button("Rename tag plan"), {}},
                              {"Tab", {}, button("Change color of tag plan"), {}},
                              {"Tab", {}, button("Delete tag plan"), {}},
                              {"Tab", {}, field, {}},
                              {"shift+Tab", {}, button("Delete tag plan"), {}},
                              {"shift+Tab", {}, button("Change color of tag plan"), {}},
                              {"shift+Tab", {}, button("Rename tag plan"), {}}});
    run("rename", {{"Return", {}, "text \"New name of tag plan\"", {}},
                   {"ctrl+a", "launch", "text \"New name of tag plan\"", {}},
                   {"Return", {}, item("launch"), {item("plan")}}});
    run("rows", {{"Down", {}, item("ux"), {}},
                 {"Up", {}, item("launch"), {}},
                 {"space", {}, item("launch"), {}}});
    run("recolour", {{"Tab", {}, button("Rename tag launch"), {}},
                     {"Tab", {}, button("Change color of tag launch"), {}},
                     {"Return", {}, button("#ef4444"), {}},
                     {"Tab", {}, button("#f59e0b"), {}},
                     {"Return", {}, item("launch"), {}}});
    run("delete", {{"shift+Tab", {}, field, {}},
                   {"Down", {}, field, {item("ux")}},
                   {"Tab", {}, item("ux"), {}},
                   {"Tab", {}, button("Rename tag ux"), {}},
                   {"Tab", {}, button("Change color of tag ux"), {}},
                   {"Tab", {}, button("Delete tag ux"), {}},
                   {"Return", {}, item("launch"), {}}});
    run("create", {{{}, "road", field, {}},
                   {"Tab", {}, button("Create \"road\""), {}},
                   {"Return", {}, button("#ef4444"), {}},
                   {"Return", {}, field, {}}});
    // Escape closes the popover; the keys go back to the button that opened
    // it. The card carries road alone: launch was chosen off, ux deleted.
    run("close", {{"Escape", {}, kAddTag, {}}});
    ProgramMcp mcp(mcpPort);
    const QString listed = mcp.callTool("list_tasks");
    QStringList tags;
    for (const QJsonValue& card : QJsonDocument::fromJson(listed.toUtf8()).object().value("cards").toArray())
        if (card.toObject().value("title").toString() == "One")
            for (const QJsonValue& tag : card.toObject().value("tags").toArray())
                tags << (tag.isString() ? tag.toString() : tag.toObject().value("name").toString());
    EXPECT_EQ(tags, QStringList{"road"}) << listed.toStdString();
}

// A calendar opened by a click hands the keys back, as it closes, to the
// due-date button that opened it, passing through nothing (not the
// inspector around it): closed by Escape, and by a click on a day.
TEST_F(FocusPaths, TheCalendarGivesTheKeysBackToItsButton) {
    ASSERT_NO_FATAL_FAILURE(startWithCards({"One"}));
    ASSERT_TRUE(press("One"));
    ASSERT_TRUE(waitFor("Card title"));
    spin(800);
    startListening();
    const QString calendar = QStringLiteral("panel \"Due date calendar\"");
    // The calendar tells a screen reader the day its keys are on.
    const QRegularExpression day(QStringLiteral("^push button \"\\w+day, \\d+ \\w+ \\d{4}\"$"));
    const auto clickOn = [&](const QRect& area, double down) {
        const QPoint at(area.center().x(), area.top() + int(area.height() * down));
        return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "1"});
    };
    const auto openByClick = [&](const QString& button) {
        const QRect pill = rectOf(button);
        ASSERT_FALSE(pill.isEmpty()) << button.toStdString();
        events->clear();
        ASSERT_TRUE(clickOn(pill, 0.5));
        ASSERT_TRUE(waitUntil([&] { return landed() == calendar; }, 10000))
            << landed().toStdString() << " (" << events->taken().join(", ").toStdString() << ")";
        for (const QString& taken : events->taken())
            EXPECT_TRUE(taken == calendar || taken == "push button \"" + button + "\"" || day.match(taken).hasMatch())
                << "opening: " << events->taken().join(", ").toStdString();
    };
    openByClick("Add due date");
    ASSERT_FALSE(HasFatalFailure());
    run("Escape", {{"Escape", {}, "push button \"Add due date\"", {}}});

    // A day clicked (one of the third week, which every month has whole).
    openByClick("Add due date");
    ASSERT_FALSE(HasFatalFailure());
    const QRect days = events->lastRect();
    ASSERT_FALSE(days.isEmpty());
    events->clear();
    // The middle of the third week's row: below the month's title (26),
    // the weekday letters (about 14) and two rows of 28 with their gaps.
    ASSERT_TRUE(clickOn(days, (26 + 4 + 14 + 4 + 2 * 30 + 14) / double(days.height())));
    EXPECT_TRUE(waitUntil([&] { return landed().startsWith("push button \"Due: "); }, 10000))
        << landed().toStdString() << " (" << events->taken().join(", ").toStdString() << ")";
    spin(400);
    for (const QString& taken : events->taken())
        EXPECT_TRUE(taken.startsWith("push button \"Due: ") || taken == "push button \"Add due date\"")
            << "on the way: " << events->taken().join(", ").toStdString();
}

// What the screen shows of a control and a band round it, where a small
// control's ring lies.
QImage controlPicture(const QRect& control) {
    const QRect area = control.adjusted(-5, -5, 5, 5);
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// How many pixels of two pictures differ plainly (not by anti-aliasing).
int differing(const QImage& one, const QImage& other) {
    int changed = 0;
    for (int y = 0; y < std::min(one.height(), other.height()); ++y)
        for (int x = 0; x < std::min(one.width(), other.width()); ++x) {
            const QColor a = one.pixelColor(x, y), b = other.pixelColor(x, y);
            const int distance =
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            changed += distance > 60 ? 1 : 0;
        }
    return changed;
}

// A dialog opened by keys shows the focus ring on its first control at once,
// with no Tab: the picture of that control right after the opening is the
// one it shows after Tab and Shift+Tab bring the keys back to it, and that
// one differs from the control without the keys all along its edge. The
// opening passes the keys through nothing else.
TEST_F(FocusPaths, ADialogOpenedByKeysRingsItsFirstControl) {
    ASSERT_NO_FATAL_FAILURE(startWithCards({"One"}));
    startListening();
    const struct {
        const char* what;
        std::function<void()> before; // brings the keys to where the dialog opens from
        QString opens;                // the keys that open it
        QString window;               // its window's title, to give it the keyboard (no window manager here)
        QString closes;
    } cases[] = {
        {"Settings by Ctrl+,", [] {}, "ctrl+comma", "^Settings$", "Escape"},
        {"the set-up dialog by Return on Run",
         [&] {
             ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^vantle$", "windowfocus"}));
             spin(600);
             ASSERT_TRUE(press("One"));
             ASSERT_TRUE(waitFor("Card title"));
             spin(800);
             ASSERT_TRUE(keysTo("push button \"Run with Claude\"")) << focus().toStdString();
         },
         "Return", "", "Escape"},
    };
    for (const auto& c : cases) {
        c.before();
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        const QString from = focus();
        events->clear();
        ASSERT_TRUE(key(c.opens)) << c.what;
        if (!c.window.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return xdotool({"search", "--onlyvisible", "--name", c.window}); }, 10000));
            ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", c.window, "windowfocus"})) << c.what;
        }
        QString first;
        ASSERT_TRUE(waitUntil(
            [&] {
                first = focus();
                return !first.isEmpty() && first != from;
            },
            20000))
            << c.what;
        spin(1000);
        ASSERT_EQ(focus(), first) << c.what;
        for (const QString& taken : events->taken())
            EXPECT_EQ(taken, first) << c.what << ": on the way " << events->taken().join(", ").toStdString();
        const QRect control = focusRect();
        ASSERT_FALSE(control.isEmpty()) << c.what;
        const QImage opened = controlPicture(control);
        ASSERT_TRUE(key("Tab"));
        ASSERT_TRUE(waitUntil([&] { return focus() != first; })) << c.what << ": Tab stayed";
        spin(600);
        ASSERT_TRUE(key("shift+Tab"));
        ASSERT_TRUE(waitUntil([&] { return focus() == first; })) << c.what << ": " << focus().toStdString();
        spin(600);
        const QImage ringed = controlPicture(control);
        ASSERT_TRUE(key("Tab"));
        ASSERT_TRUE(waitUntil([&] { return focus() != first; })) << c.what;
        spin(600);
        const QImage without = controlPicture(control);
        const int perimeter = 2 * (control.width() + control.height());
        EXPECT_GE(differing(without, ringed), perimeter / 2) << c.what << ": the ring does not show";
        EXPECT_LT(differing(opened, ringed), perimeter / 4)
            << c.what << ": " << first.toStdString() << " shows no ring at its opening";
        ASSERT_TRUE(key(c.closes)) << c.what;
        spin(1000);
    }
}

// The editor's find bar: Tab reaches Previous, Next and Done, and closing it
// gives the keys straight back to the editor; the section switch passes
// them through nothing.
TEST_F(FilesFocusPaths, FindBarAndSectionSwitch) {
    openFiles();
    ASSERT_FALSE(HasFatalFailure());
    const QString results = QStringLiteral("list \"Search results\"");
    run("open alpha", {{"ctrl+f", {}, field, {}},
                       {{}, "alpha", field, {}},
                       {"Down", {}, results, {"list item \"alpha\""}},
                       {"Return", {}, editor, {}}});
    const QString find = QStringLiteral("text \"Find in file\"");
    run("find bar", {{"ctrl+shift+f", {}, find, {}},
                     {"Tab", {}, "push button \"Previous\"", {}},
                     {"Tab", {}, "push button \"Next\"", {}},
                     {"Tab", {}, "push button \"Done\"", {}},
                     {"Escape", {}, editor, {}},
                     {"ctrl+shift+f", {}, find, {}},
                     {"Escape", {}, editor, {}}});
    // A switch of section leaves the keys in the new one, or nowhere, but
    // never on the section picker on the way.
    for (const char* section : {"ctrl+1", "ctrl+2"}) {
        events->clear();
        ASSERT_TRUE(key(section));
        spin(1500);
        EXPECT_FALSE(events->taken().contains("radio button \"Board\"") ||
                     events->taken().contains("radio button \"Files\""))
            << section << ": " << events->taken().join(", ").toStdString();
    }
}

// The first run by keys alone: each screen that comes takes the keys on
// its first control, and a browser sign-in cancelled by Escape gives them
// back to the sign-in screen's button, passing through nothing else.
TEST_F(FocusPaths, OnboardingHandsTheKeysToEachScreen) {
    // A browser that opens nothing: the sign-in waits for its answer.
    const QString bin = AppPaths::homeDir() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile browser(bin + "/xdg-open");
    ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
    browser.write("#!/bin/sh\nexit 0\n");
    browser.close();
    browser.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    start(false, {{"VANTLE_SERVICE_URL", "http://127.0.0.1:9"}});
    ASSERT_TRUE(waitFor("Get started", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    spin(1500);
    startListening();
    ASSERT_TRUE(keysTo("push button \"Get started\"")) << focus().toStdString();
    const QString firstTile = QStringLiteral("push button \"Claude Code: INSTALL\"");
    run("welcome", {{"Return", {}, firstTile, {}}});
    {
        // The tile that takes the keys shows it as a tile tabbed to does.
        spin(1200);
        const QRect tile = focusRect();
        ASSERT_FALSE(tile.isEmpty());
        const QImage arrived = controlPicture(tile);
        ASSERT_TRUE(key("Tab"));
        ASSERT_TRUE(waitUntil([&] { return focus() != firstTile; }));
        spin(600);
        const QImage without = controlPicture(tile);
        ASSERT_TRUE(key("shift+Tab"));
        ASSERT_TRUE(waitUntil([&] { return focus() == firstTile; }));
        spin(600);
        const QImage ringed = controlPicture(tile);
        const int perimeter = 2 * (tile.width() + tile.height());
        EXPECT_GE(differing(without, ringed), perimeter / 2) << "the tile's ring does not show";
        EXPECT_LT(differing(arrived, ringed), perimeter / 4) << "no ring on the tile its screen gave the keys";
    }
    ASSERT_TRUE(keysTo("push button \"Skip\"")) << focus().toStdString();
    // Continue opens a moment after its screen shows; it takes the keys then.
    run("agent tools", {{"Return", {}, "push button \"Continue\"", {}}});
    const QString signIn = QStringLiteral("push button \"Sign in with browser\"");
    run("shortcuts", {{"Return", {}, signIn, {}}});
    run("sign-in", {{"Return", {}, "push button \"Cancel\"", {}}, {"Escape", {}, signIn, {}}});

    // Cancelled by a click, the keys come back to the button as a click
    // leaves them: without the ring that a cancel by keys shows.
    const auto picture = [&] {
        const QRect area = rectOf("Sign in with browser").adjusted(-5, -5, 5, 5);
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    spin(800);
    const QImage ringed = picture();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitUntil([&] { return focus() == "push button \"Cancel\""; }, 10000));
    spin(800);
    const QRect cancel = rectOf("Cancel");
    ASSERT_FALSE(cancel.isEmpty());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(cancel.center().x()), QString::number(cancel.center().y()),
                         "click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return focus() == signIn; }, 10000)) << focus().toStdString();
    // Away from the button, so that no hover lights it.
    ASSERT_TRUE(xdotool({"mousemove", "5", "5"}));
    spin(800);
    EXPECT_NE(picture(), ringed) << "a cancel by a click rang the button as keys do";
}

// The profile: a page opened from a row and left by Back gives the keys
// back to that row, passing through nothing.
TEST_F(FocusPaths, ProfileBackReturnsToTheRow) {
    start(true);
    ASSERT_TRUE(waitFor("Sign in", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    ASSERT_TRUE(press("Sign in"));
    ASSERT_TRUE(waitFor("AI tools"));
    spin(800);
    startListening();
    ASSERT_TRUE(keysTo("push button \"Capture\"")) << focus().toStdString();
    run("capture and back", {{"Return", {}, "push button \"Back\"", {}},
                             {"Return", {}, "push button \"Capture\"", {}}});
}

} // namespace
} // namespace vantle
