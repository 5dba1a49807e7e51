// The built program as a screen reader sees it: started in this test's
// HOME under Xvfb on a private session bus with the desktop's accessibility
// bus, each screen's AT-SPI tree is walked, and every focusable object must
// carry a name and a role that says what it is. Real Tab keys then go round
// each screen: the focus moves in screen order and always lands on an
// object the tree shows.

#include "AtspiProgram.h"
#include "FocusEvents.h"

#include "support/ProgramMcp.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

class ScreenReaderWalk : public AtspiProgram {};

TEST_F(ScreenReaderWalk, OnboardingScreensAndTheToolDetail) {
    start(false);
    ASSERT_TRUE(waitFor("Get started", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    test::spin(1500);
    check("welcome");
    tabRound("welcome");
    ASSERT_TRUE(press("Get started"));

    ASSERT_TRUE(waitFor("Skip", ATSPI_ROLE_PUSH_BUTTON));
    test::spin(1500);
    check("agent tool");
    tabRound("agent tool");
    // A tile opens the tool's details in a modal: a named dialog that keeps
    // the focus.
    ASSERT_TRUE(press("Claude Code: ", true));
    ASSERT_TRUE(waitFor("Claude Code", ATSPI_ROLE_DIALOG));
    test::spin(800);
    check("agent tool detail");
    tabRound("agent tool detail");
    ASSERT_TRUE(press("Close"));
    ASSERT_TRUE(waitUntil([&] { return !showsRole("Claude Code", ATSPI_ROLE_DIALOG); }, 10000));
    ASSERT_TRUE(press("Skip"));

    // Continue, the screen's one control, opens two seconds after the
    // screen shows; until then Tab has nowhere to go. The screen left
    // fades out with a Continue of its own: wait for it to go first.
    ASSERT_TRUE(waitGone("Skip"));
    ASSERT_TRUE(waitUntil([&] { return showsEnabled("Continue", ATSPI_ROLE_PUSH_BUTTON); }, 20000));
    test::spin(500);
    check("shortcuts");
    tabRound("shortcuts");
    ASSERT_TRUE(press("Continue"));

    ASSERT_TRUE(waitFor("Skip for now", ATSPI_ROLE_PUSH_BUTTON));
    test::spin(1500);
    check("sign-in");
    tabRound("sign-in");
}

TEST_F(ScreenReaderWalk, BoardInspectorSetUpSheetAndRunPanel) {
    // The run's adapter: a thought, a reply, a tool call, then an answer
    // to the person's message.
    const auto update = [](const QString& json) {
        return R"(out {"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s1","update":)" + json + "}}";
    };
    const QString script = QStringList{
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"protocolVersion":1}})",
        R"(reply {"jsonrpc":"2.0","id":$ID,"result":{"sessionId":"s1"}})",
        "read",
        update(R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"The card asks for docs."}})"),
        update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"I'll read the **README** )"
               R"(first, then [the guide](https://example.org/guide)."}})"),
        update(R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":"Read README.md","status":"completed",)"
               R"("rawInput":{"file_path":"README.md"}})"),
        R"(out {"jsonrpc":"2.0","id":3,"result":{"stopReason":"end_turn"}})",
        "read",
        update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"On it."}})"),
        R"(out {"jsonrpc":"2.0","id":4,"result":{"stopReason":"end_turn"}})",
        "sleep 60000"}.join(u'\n');
    const QString scriptPath = AppPaths::homeDir() + "/adapter-script.txt";
    QFile scriptFile(scriptPath);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    start(true, {{"VANTLE_FAKE_ADAPTER_SCRIPT", scriptPath}});
    ASSERT_TRUE(waitFor("Add a card", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    // Two cards in This Week, typed as a user does.
    for (const char* title : {"Write the docs", "Plan the launch"}) {
        ASSERT_TRUE(press("Add a card"));
        test::spin(600);
        ASSERT_TRUE(xdotool({"type", "--delay", "20", title}));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(waitFor(title, ATSPI_ROLE_LIST_ITEM));
        ASSERT_TRUE(key("Escape"));
    }
    test::spin(800);
    check("board", {{"Board", ATSPI_ROLE_RADIO_BUTTON},
                    {"Files", ATSPI_ROLE_RADIO_BUTTON},
                    {"This Week", ATSPI_ROLE_LIST}});
    tabRound("board");

    // The board's own fields, named by the words they show.
    for (const auto& [opener, field] : {std::pair{"Add a card", "Card title…"}, std::pair{"Add column", "Column title…"},
                                        std::pair{"Rename This Week", "Column name"}}) {
        ASSERT_TRUE(press(opener)) << opener;
        ASSERT_TRUE(waitFor(field, ATSPI_ROLE_TEXT, 10000)) << field;
        check(field);
        ASSERT_TRUE(key("Escape"));
        test::spin(600);
    }

    ASSERT_TRUE(press("Write the docs"));
    ASSERT_TRUE(waitFor("Card title"));
    test::spin(800);
    check("inspector");
    tabRound("inspector");

    // No agent tool yet: the run button opens the set-up sheet.
    ASSERT_TRUE(press("Run with Claude"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto nodes = walk();
            return std::any_of(nodes.begin(), nodes.end(),
                               [](const Node& n) { return n.depth == 0 && n.role == ATSPI_ROLE_DIALOG; });
        },
        20000));
    test::spin(800);
    check("set-up sheet");
    tabRound("set-up sheet");
    ASSERT_TRUE(key("Escape"));
    test::spin(800);

    // With the tool and its adapter, the run panel.
    const QString bin = AppPaths::homeDir() + "/bin";
    ASSERT_TRUE(QFile::link(vantle::test::builtProgram(VANTLE_FAKE_ADAPTER), bin + "/claude-agent-acp"));
    ASSERT_TRUE(press("Run with Claude"));
    ASSERT_TRUE(waitFor("Transcript"));
    // The run's texts, each read by what it shows; the person's words too.
    ASSERT_TRUE(waitFor("I'll read the README first, then the guide.", ATSPI_ROLE_INVALID, 30000)) << log();
    ASSERT_TRUE(waitFor("Reply to Claude\u2026", ATSPI_ROLE_INVALID, 30000));
    test::spin(800);
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "Carry on"}));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("Carry on", ATSPI_ROLE_INVALID, 30000));
    ASSERT_TRUE(waitFor("On it.", ATSPI_ROLE_INVALID, 30000));
    test::spin(1500);
    check("run panel", {{"The card asks for docs.", ATSPI_ROLE_INVALID}});
    tabRound("run panel");
}

TEST_F(ScreenReaderWalk, FilesEditorAndToast) {
    start(true);
    ASSERT_TRUE(waitFor("Files", ATSPI_ROLE_INVALID, 60000)) << log();
    ASSERT_TRUE(press("Files"));
    ASSERT_TRUE(waitFor("Search files"));
    test::spin(1000);
    check("files");
    tabRound("files");
    // A new file opens in the editor and says so in a toast.
    ASSERT_TRUE(key("ctrl+shift+n"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto nodes = walk();
            return std::any_of(nodes.begin(), nodes.end(),
                               [](const Node& n) { return n.role == ATSPI_ROLE_ALERT && n.name.startsWith("Created "); });
        },
        10000))
        << "no alert for the new file's toast";
    test::spin(5000);
    check("editor");
    tabRound("editor");
}

TEST_F(ScreenReaderWalk, ProfileScreensSettingsAndAbout) {
    // The About window's links go to the configured addresses (without one
    // they are turned off); nothing listens there, and nothing is opened.
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort());
    start(true, {{"VANTLE_SERVICE_URL", nowhere}, {"VANTLE_SOURCE_URL", nowhere + "/source"}});
    ASSERT_TRUE(waitFor("Sign in", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    ASSERT_TRUE(press("Sign in"));
    ASSERT_TRUE(waitFor("AI tools"));
    test::spin(800);
    const auto overview = check("profile");
    const Node* aiTools = find(overview, "AI tools");
    ASSERT_TRUE(aiTools);
    gchar* description = atspi_accessible_get_description(aiTools->handle.get(), nullptr);
    EXPECT_TRUE(QString::fromUtf8(description ? description : "").contains("Claude Code & Codex"))
        << "the row reads its title alone";
    g_free(description);
    tabRound("profile");

    ASSERT_TRUE(press("AI tools"));
    ASSERT_TRUE(waitFor("Manual setup (advanced)"));
    ASSERT_TRUE(press("Manual setup (advanced)"));
    test::spin(1500);
    check("AI tools", {{"Claude Code", ATSPI_ROLE_RADIO_BUTTON}, {"Codex", ATSPI_ROLE_RADIO_BUTTON}});
    tabRound("AI tools");
    ASSERT_TRUE(press("Set up"));
    test::spin(1500);
    check("AI tools set-up", {{"Claude Code", ATSPI_ROLE_DIALOG}});
    tabRound("AI tools set-up");
    // Its close button, whoever has the keys now.
    ASSERT_TRUE(press("Close"));
    ASSERT_TRUE(waitUntil([&] { return !showsRole("Claude Code", ATSPI_ROLE_DIALOG); }, 10000));
    ASSERT_TRUE(press("Back"));
    ASSERT_TRUE(waitFor("Capture"));

    ASSERT_TRUE(press("Capture"));
    ASSERT_TRUE(waitFor("Snippet shortcut"));
    test::spin(1000);
    check("capture", {{"Snippet shortcut", ATSPI_ROLE_PUSH_BUTTON}, {"Clear shortcut", ATSPI_ROLE_PUSH_BUTTON}});
    tabRound("capture");
    ASSERT_TRUE(press("Back"));
    ASSERT_TRUE(waitFor("Updates"));

    ASSERT_TRUE(press("Updates"));
    ASSERT_TRUE(waitFor("Check now"));
    test::spin(800);
    check("updates");
    tabRound("updates");
    ASSERT_TRUE(press("Back"));
    ASSERT_TRUE(waitFor("About vantle"));

    ASSERT_TRUE(press("About vantle"));
    ASSERT_TRUE(waitFor("About vantle", ATSPI_ROLE_DIALOG));
    // No window manager here: the keys go where the test puts them.
    ASSERT_TRUE(xdotool({"search", "--name", "^About vantle$", "windowfocus"}));
    test::spin(800);
    check("about", {{"Source", ATSPI_ROLE_PUSH_BUTTON}});
    tabRound("about");
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !showsRole("About vantle", ATSPI_ROLE_DIALOG); }, 10000));

    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--class", "vantle", "windowfocus"}));
    ASSERT_TRUE(key("ctrl+comma"));
    ASSERT_TRUE(waitFor("Settings", ATSPI_ROLE_DIALOG));
    ASSERT_TRUE(xdotool({"search", "--name", "^Settings$", "windowfocus"}));
    test::spin(800);
    check("settings", {{"System", ATSPI_ROLE_RADIO_BUTTON},
                       {"Light", ATSPI_ROLE_RADIO_BUTTON},
                       {"Dark", ATSPI_ROLE_RADIO_BUTTON},
                       {"Capture snippet", ATSPI_ROLE_PUSH_BUTTON}});
    tabRound("settings");
}

// The objects a screen reader reaches only through the keys: the due-date
// calendar, a popup that the application's windows leave out, walked from
// the object that takes the keys in it: a named window whose every day is a
// button named by its date, the month's arrows named, and a focus event on
// the day the arrows move to; and the confirmation over the window: a named
// dialog whose question, a named alert, has the keys.
TEST_F(ScreenReaderWalk, CalendarPopoverAndConfirmation) {
    start(true);
    ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    ASSERT_TRUE(press("Add card to This Week"));
    test::spin(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "One"}));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFor("One", ATSPI_ROLE_LIST_ITEM, 10000));
    ASSERT_TRUE(key("Escape"));
    test::spin(600);
    ASSERT_TRUE(press("One"));
    ASSERT_TRUE(waitFor("Card title"));
    test::spin(800);
    FocusEvents events(program.processId());
    ASSERT_TRUE(events.listening());

    // The card's delete question, asked by Ctrl+Backspace outside its
    // texts: on the inspector's due-date button.
    const auto onButton = [&] {
        const std::vector<Node> nodes = walk();
        const Node* focused = focusedIn(nodes);
        return focused && focused->role == ATSPI_ROLE_PUSH_BUTTON && focused->name == "Add due date";
    };
    for (int i = 0; i < 40 && !onButton(); ++i) {
        ASSERT_TRUE(key("shift+Tab"));
        test::spin(150);
    }
    ASSERT_TRUE(onButton());
    events.clear();
    ASSERT_TRUE(key("ctrl+BackSpace"));
    const QString question = QStringLiteral("Delete this card?");
    ASSERT_TRUE(waitFor(question, ATSPI_ROLE_ALERT, 10000));
    test::spin(800);
    const std::vector<Node> nodes =
        check("confirmation", {{question, ATSPI_ROLE_DIALOG}, {question, ATSPI_ROLE_ALERT}});
    const Node* focused = focusedIn(nodes);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->role, ATSPI_ROLE_ALERT) << focused->describe().toStdString();
    EXPECT_EQ(focused->name, question);
    EXPECT_EQ(events.taken(), QStringList{"alert \"" + question + "\""});
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(waitGone(question));
    ASSERT_TRUE(shows("One"));

    // The calendar, opened by Ctrl+D.
    events.clear();
    const auto heard = [&](const QString& what) { return int(events.taken().indexOf(what)); };
    const QString calendar = QStringLiteral("panel \"Due date calendar\"");
    ASSERT_TRUE(key("ctrl+d"));
    ASSERT_TRUE(waitUntil([&] { return heard(calendar) >= 0; }, 10000)) << events.taken().join(", ").toStdString();
    const std::vector<Node> popup = walkWindowOf(events.source(heard(calendar)));
    ASSERT_FALSE(popup.empty());
    if (qEnvironmentVariableIsSet("VANTLE_WALK_DUMP"))
        dump(popup);
    for (const QString& fault : faults(popup))
        ADD_FAILURE() << "calendar: " << fault.toStdString();
    EXPECT_EQ(popup.front().name, "Add due date") << popup.front().describe().toStdString();
    for (const char* arrow : {"Previous month", "Next month"})
        EXPECT_TRUE(find(popup, arrow, ATSPI_ROLE_PUSH_BUTTON)) << arrow;
    const QDate today = QDate::currentDate();
    const QLocale locale;
    for (QDate day(today.year(), today.month(), 1); day.month() == today.month(); day = day.addDays(1))
        EXPECT_TRUE(find(popup, locale.toString(day, QLocale::LongFormat), ATSPI_ROLE_PUSH_BUTTON))
            << "no day button " << locale.toString(day, QLocale::LongFormat).toStdString();

    // The arrows move the day: the day's button reports taking the keys.
    const auto dayButton = [&](QDate day) {
        return QStringLiteral("push button \"%1\"").arg(locale.toString(day, QLocale::LongFormat));
    };
    for (const auto& [keys, day] : {std::pair{"Right", today.addDays(1)}, std::pair{"Down", today.addDays(8)}}) {
        events.clear();
        ASSERT_TRUE(key(keys));
        EXPECT_TRUE(waitUntil([&] { return events.last() == dayButton(day); }, 5000))
            << keys << ": " << events.taken().join(", ").toStdString();
    }
    ASSERT_TRUE(key("Escape"));
}

// The board by real keys in the real program: Tab goes through each column's
// header left to right, its cards top to bottom (a long column follows the
// focus down to its last card, also from the middle after a scroll), its
// "Add a card", and "Add column" last; with no card open the arrows move
// between the tiles and open nothing.
class BoardKeysX11 : public ScreenReaderWalk {
protected:
    // Presses `keys` and waits for the keyboard to land somewhere other
    // than `from`; what has it then, or nothing.
    std::optional<Node> moveFocus(const QString& keys, const std::optional<Node>& from) {
        if (!key(keys))
            return std::nullopt;
        std::optional<Node> landed;
        waitUntil(
            [&] {
                // The tree read before, walked again when none of it has
                // the keyboard now.
                const Node* focused = focusedIn(seen);
                if (!focused || (from && focused->handle == from->handle)) {
                    seen = walk();
                    focused = focusedIn(seen);
                }
                if (!focused || (from && focused->handle == from->handle))
                    return false;
                landed = *focused;
                // A tile handed another card keeps its object: its name is
                // read again.
                atspi_accessible_clear_cache(landed->handle.get());
                landed->name = nameOf(landed->handle.get());
                return true;
            },
            5000);
        return landed;
    }
    // Tabs until the keyboard is on `name`, or gives up.
    std::optional<Node> tabTo(const QString& name, int most = 80) {
        std::optional<Node> at;
        for (int i = 0; i < most; ++i) {
            at = moveFocus("Tab", at);
            if (!at)
                return std::nullopt;
            if (at->name == name)
                return at;
        }
        return std::nullopt;
    }
    // Tabs from where the keyboard is until "Add column"; the names of the
    // stops, without a tile's own controls.
    QStringList tabToAddColumn(std::optional<Node> at) {
        QStringList names;
        for (int i = 0; i < 120; ++i) {
            at = moveFocus("Tab", at);
            if (!at) {
                ADD_FAILURE() << "Tab left the focus on an object the tree does not show, after "
                              << names.join(", ").toStdString();
                break;
            }
            if (at->name != QLatin1String("Mark as done") && at->name != QLatin1String("Set priority"))
                names << at->name;
            if (at->name == QLatin1String("Add column"))
                break;
        }
        return names;
    }
    bool inspectorShows() { return shows("Card inspector"); }

    std::vector<Node> seen;
};

TEST_F(BoardKeysX11, TabGoesInScreenOrderAndArrowsMoveBetweenTiles) {
    start(true);
    ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    // More cards in This Week than its list shows, and two in In Progress,
    // typed into each column's composer.
    QStringList week;
    for (int i = 1; i <= 14; ++i)
        week << QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const auto& [adder, titles] :
         {std::pair{QStringLiteral("Add card to This Week"), week},
          std::pair{QStringLiteral("Add card to In Progress"), QStringList{"P1", "P2"}}}) {
        ASSERT_TRUE(press(adder));
        test::spin(600);
        for (const QString& title : titles) {
            ASSERT_TRUE(xdotool({"type", "--delay", "30", title}));
            ASSERT_TRUE(key("Return"));
            ASSERT_TRUE(waitFor(title, ATSPI_ROLE_LIST_ITEM, 10000)) << title.toStdString();
        }
        ASSERT_TRUE(key("Escape"));
        test::spin(600);
    }
    // The composer scrolled the list to its end; the wheel takes it back up.
    const auto wheel = [&](int button, int clicks) {
        const std::vector<Node> nodes = walk();
        const Node* list = find(nodes, "This Week", ATSPI_ROLE_LIST);
        EXPECT_TRUE(list) << "no list \"This Week\"";
        return list &&
               // Not --sync: the pointer may be there already.
               xdotool({"mousemove", QString::number(list->rect.center().x()),
                        QString::number(list->rect.center().y())}) &&
               xdotool({"click", "--repeat", QString::number(clicks), "--delay", "60", QString::number(button)});
    };
    ASSERT_TRUE(wheel(4, 20));
    test::spin(800);

    // From This Week's header to "Add column"; the titles of the Inbox and
    // Done cannot be renamed and take no stop.
    std::optional<Node> at = tabTo("Rename This Week");
    ASSERT_TRUE(at) << "Tab never reached This Week's header";
    const QStringList expected = QStringList{"Add card to This Week"} + week +
                                 QStringList{"Add a card", "Rename In Progress", "Add card to In Progress", "P1",
                                             "P2", "Add a card", "Add card to Done", "Add a card", "Add column"};
    EXPECT_EQ(tabToAddColumn(at).join(", ").toStdString(), expected.join(", ").toStdString());

    // The arrows with no card open: down, up, across to the same row or the
    // last card, and back to the top of the long column.
    at = tabTo("C13");
    ASSERT_TRUE(at);
    const struct {
        const char* key;
        const char* to;
    } arrows[] = {{"Down", "C14"}, {"Up", "C13"}, {"Right", "P2"}, {"Up", "P1"}, {"Left", "C01"}, {"Down", "C02"}};
    for (const auto& arrow : arrows) {
        at = moveFocus(arrow.key, at);
        ASSERT_TRUE(at) << arrow.key;
        EXPECT_EQ(at->name.toStdString(), arrow.to) << arrow.key;
        EXPECT_EQ(at->role, ATSPI_ROLE_LIST_ITEM) << arrow.key;
    }
    EXPECT_FALSE(inspectorShows()) << "an arrow opened a card";

    // Scrolled down part way, This Week's tiles hold other cards: Tab from
    // its header goes on from the first card with a tile down to the last,
    // then to "Add a card".
    ASSERT_TRUE(wheel(5, 6));
    test::spin(800);
    at = tabTo("Add card to This Week");
    ASSERT_TRUE(at);
    const QStringList after = tabToAddColumn(at);
    ASSERT_FALSE(after.isEmpty());
    const qsizetype first = week.indexOf(after.first());
    ASSERT_GT(first, 0) << "the list did not scroll: " << after.join(", ").toStdString();
    EXPECT_EQ(after.mid(0, week.size() - first + 1).join(", ").toStdString(),
              (week.mid(first) + QStringList{"Add a card"}).join(", ").toStdString());
}

// A done card's toggle is the control an open card's is: the same role,
// a Tab stop after its tile. A card deleted (by the person, by an agent)
// leaves the tree: no object, shown or hidden, is named after it.
TEST_F(BoardKeysX11, TheDoneToggleKeepsItsRoleAndStopAndADeletedCardLeavesTheTree) {
    start(true);
    ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    ASSERT_TRUE(waitUntil([&] { return QString::fromStdString(log()).contains("Local server started"); }, 60000));
    ASSERT_TRUE(press("Add card to This Week"));
    test::spin(600);
    for (const char* title : {"Open one", "Done one", "Gone by keys", "Gone by an agent"}) {
        ASSERT_TRUE(xdotool({"type", "--delay", "30", title}));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(waitFor(title, ATSPI_ROLE_LIST_ITEM, 10000)) << title;
    }
    ASSERT_TRUE(key("Escape"));
    test::spin(600);

    // "Done one" marked done by its toggle, as a screen reader presses it.
    const auto toggleOf = [&](const QString& tile) -> std::shared_ptr<AtspiAccessible> {
        const std::vector<Node> nodes = walk();
        const Node* item = find(nodes, tile, ATSPI_ROLE_LIST_ITEM);
        if (!item)
            return nullptr;
        for (auto& child : childrenOf(item->handle.get())) {
            if (nameOf(child.get()).startsWith("Mark as"))
                return child;
        }
        return nullptr;
    };
    std::shared_ptr<AtspiAccessible> toggle = toggleOf("Done one");
    ASSERT_TRUE(toggle);
    AtspiAction* action = atspi_accessible_get_action_iface(toggle.get());
    ASSERT_TRUE(action);
    EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr));
    g_object_unref(action);
    ASSERT_TRUE(waitUntil([&] { return shows("Mark as not done"); }, 10000));
    test::spin(1000);

    // Read before and after the keys reach the tile: the same role and a
    // stop, done or not.
    for (const auto& [tile, toggleName] : {std::pair{"Open one", "Mark as done"}, std::pair{"Done one", "Mark as not done"}}) {
        SCOPED_TRACE(tile);
        toggle = toggleOf(tile);
        ASSERT_TRUE(toggle);
        GError* error = nullptr;
        EXPECT_EQ(atspi_accessible_get_role(toggle.get(), &error), ATSPI_ROLE_PUSH_BUTTON);
        g_clear_error(&error);
        EXPECT_TRUE(hasState(toggle.get(), ATSPI_STATE_FOCUSABLE));
        std::optional<Node> at = tabTo(tile);
        ASSERT_TRUE(at);
        at = moveFocus("Tab", at);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->name.toStdString(), toggleName);
        EXPECT_EQ(at->role, ATSPI_ROLE_PUSH_BUTTON) << at->describe().toStdString();
    }

    // By the person: the card's inspector, its delete question.
    ASSERT_TRUE(press("Gone by keys"));
    ASSERT_TRUE(waitFor("Card title"));
    test::spin(800);
    // Ctrl+Backspace outside the card's texts: from its due-date button.
    std::optional<Node> at;
    for (int i = 0; i < 40 && !(at && at->name == "Add due date"); ++i)
        at = moveFocus("shift+Tab", at);
    ASSERT_TRUE(at && at->name == "Add due date");
    ASSERT_TRUE(key("ctrl+BackSpace"));
    ASSERT_TRUE(waitFor("Delete this card?", ATSPI_ROLE_ALERT, 10000));
    ASSERT_TRUE(press("Delete"));
    // By an agent, over the local server.
    ProgramMcp mcp(mcpPort);
    const QJsonDocument tasks = QJsonDocument::fromJson(mcp.callTool("list_tasks").toUtf8());
    QString agentsId;
    for (const QJsonValue& task : tasks.isObject() ? tasks.object().value("cards").toArray() : tasks.array())
        if (task.toObject().value("title").toString() == "Gone by an agent")
            agentsId = task.toObject().value("id").toString();
    ASSERT_FALSE(agentsId.isEmpty());
    mcp.callTool("delete_task", {{"id", agentsId}});
    for (const char* gone : {"Gone by keys", "Gone by an agent"}) {
        QStringList left;
        EXPECT_TRUE(waitUntil(
            [&] {
                left = objectsNamed(programTree(), gone);
                return left.isEmpty();
            },
            15000))
            << gone << " left in the tree: " << left.join(", ").toStdString();
    }
    EXPECT_TRUE(shows("Open one"));
}

} // namespace
} // namespace vantle
