// The built program with an agent writing over its local MCP server: the
// person types into a card's field, the agent's update_task changes the same
// field and "Changed elsewhere while you were editing" shows; then the
// person leaves without choosing, by real keys and clicks or a signal. Both
// texts are kept: the person's in the card, the agent's in a note named
// after the card, and a toast (or, after an exit that shows none, the next
// start) names the note.
#include "AtspiProgram.h"

#include "support/ProgramMcp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace vantle {
namespace {

using namespace test;

// killThenEscape: the program is killed with the offer up, and the person
// leaves the offer that comes back at the next start with Escape.
enum class Leave { escape, anotherCard, quit, terminate, killThenEscape };

struct Case {
    Leave leave;
    bool title; // else the description
};

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    const char* leave[] = {"Escape", "AnotherCard", "CtrlQ", "Sigterm", "SigkillThenEscape"};
    return std::string(leave[int(info.param.leave)]) + (info.param.title ? "Title" : "Description");
}

class OfferLeftUndecided : public AtspiProgram, public ::testing::WithParamInterface<Case> {
protected:
    // The agent's view of the card: its field as stored.
    QString stored(ProgramMcp& mcp, const QString& id, const char* field) {
        const QJsonObject read = QJsonDocument::fromJson(mcp.callTool("get_task_context", {{"id", id}}).toUtf8()).object();
        return (read.contains("card") ? read.value("card").toObject() : read).value(field).toString();
    }
    QString idOf(ProgramMcp& mcp, const QString& title) {
        const QJsonDocument reply = QJsonDocument::fromJson(mcp.callTool("list_tasks").toUtf8());
        const QJsonArray tasks = reply.isObject() ? reply.object().value("cards").toArray() : reply.array();
        for (const QJsonValue& task : tasks) {
            if (task.toObject().value("title").toString() == title)
                return task.toObject().value("id").toString();
        }
        return {};
    }
    // A real click at the middle of what the tree shows by this name.
    bool clickOn(const QString& name, AtspiRole role) {
        const std::vector<Node> nodes = walk();
        const Node* node = find(nodes, name, role);
        return node && xdotool({"mousemove", "--sync", QString::number(node->rect.center().x()),
                                QString::number(node->rect.center().y())}) &&
               xdotool({"click", "1"});
    }
    bool serverStarted() {
        return waitUntil([&] { return QString::fromStdString(log()).contains("Local server started"); }, 60000);
    }
    bool alertShows(const QString& text) {
        const std::vector<Node> nodes = walk();
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const Node& n) { return n.role == ATSPI_ROLE_ALERT && n.name == text; });
    }
};

TEST_P(OfferLeftUndecided, BothTextsAreKeptAndWhereIsSaid) {
    const Case c = GetParam();
    const char* field = c.title ? "title" : "description";
    start(true);
    ASSERT_TRUE(waitFor("Add card to This Week", ATSPI_ROLE_PUSH_BUTTON, 60000)) << log();
    ASSERT_TRUE(serverStarted()) << log();
    std::optional<ProgramMcp> agent(std::in_place, mcpPort);
    ProgramMcp& mcp = *agent;
    mcp.callTool("create_task", {{"title", "Plan the launch"}, {"column", "This Week"}, {"description", "Venue booked"}});
    mcp.callTool("create_task", {{"title", "Book travel"}, {"column", "This Week"}});
    ASSERT_TRUE(waitFor("Book travel", ATSPI_ROLE_LIST_ITEM)) << log();
    const QString id = idOf(mcp, "Plan the launch");
    ASSERT_FALSE(id.isEmpty());

    // Into the card's field, at the end of its text.
    ASSERT_TRUE(clickOn("Plan the launch", ATSPI_ROLE_LIST_ITEM));
    const QString fieldName = c.title ? "Card title" : "Card description";
    ASSERT_TRUE(waitFor(fieldName, ATSPI_ROLE_TEXT)) << log();
    spin(800); // the inspector in place
    ASSERT_TRUE(clickOn(fieldName, ATSPI_ROLE_TEXT));
    ASSERT_TRUE(key("ctrl+End"));
    const QString mine = c.title ? "Plan the launch for May" : "Venue booked and the caterer";
    const QString theirs = c.title ? "Plan the launch, agreed with the team" : "Venue booked; caterer still to call";
    ASSERT_TRUE(xdotool({"type", "--delay", "40", c.title ? " for May" : " and the caterer"}));
    const auto typed = [&] {
        const std::vector<Node> nodes = walk();
        const Node* text = find(nodes, fieldName, ATSPI_ROLE_TEXT);
        return text && textOf(text->handle.get()) == mine;
    };
    ASSERT_TRUE(waitUntil(typed, 10000)) << "the keys did not reach the field";

    // The agent changes the same field; the person is still in it.
    ASSERT_FALSE(mcp.callTool("update_task", {{"id", id}, {field, theirs}}).isEmpty());
    const QString notice = QStringLiteral("The %1 changed elsewhere while you were editing").arg(field);
    ASSERT_TRUE(waitFor(notice, ATSPI_ROLE_INVALID, 10000)) << log();
    EXPECT_EQ(stored(mcp, id, field), theirs) << "written over before a choice";

    const QString mineStoredTitle = c.title ? mine : QStringLiteral("Plan the launch");
    const QString note = AppPaths::documentsDir() + "/vantle/notes/" + mineStoredTitle + " (unsaved).md";
    const QString said =
        QStringLiteral("Kept your %1; the change made elsewhere was replaced and kept in %2").arg(field, note);
    bool toldNow = false;
    switch (c.leave) {
    case Leave::escape:
        // Out of the field, then out of the card.
        ASSERT_TRUE(key("Escape"));
        spin(300);
        ASSERT_TRUE(key("Escape"));
        toldNow = true;
        break;
    case Leave::anotherCard:
        ASSERT_TRUE(clickOn("Book travel", ATSPI_ROLE_LIST_ITEM));
        toldNow = true;
        break;
    case Leave::quit:
        ASSERT_TRUE(key("ctrl+q"));
        ASSERT_TRUE(program.waitForFinished(30000)) << log();
        break;
    case Leave::terminate:
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000)) << log();
        break;
    case Leave::killThenEscape: {
        // Killed once the words are kept for the card: they bring the offer
        // back when the card is opened again.
        const QString drafts = AppPaths::dataDir() + "/field-drafts.json";
        ASSERT_TRUE(waitUntil([&] { return fileText(drafts).contains(mine); }, 10000))
            << fileText(drafts).toStdString();
        program.kill();
        ASSERT_TRUE(program.waitForFinished(30000));
        printed.clear();
        start(true);
        ASSERT_TRUE(serverStarted()) << log();
        agent.emplace(mcpPort);
        const QString tile = c.title ? theirs : QStringLiteral("Plan the launch");
        ASSERT_TRUE(waitFor(tile, ATSPI_ROLE_LIST_ITEM)) << log();
        spin(800);
        ASSERT_TRUE(clickOn(tile, ATSPI_ROLE_LIST_ITEM));
        ASSERT_TRUE(waitFor(notice, ATSPI_ROLE_INVALID, 10000)) << "the offer did not come back";
        spin(800);
        ASSERT_TRUE(clickOn(fieldName, ATSPI_ROLE_TEXT));
        ASSERT_TRUE(key("Escape"));
        spin(300);
        ASSERT_TRUE(key("Escape"));
        toldNow = true;
        break;
    }
    }
    if (toldNow) {
        EXPECT_TRUE(waitUntil([&] { return alertShows(said); }, 10000)) << "no toast: " << said.toStdString();
    }
    const QString kept = QStringLiteral("# %1\n\nThe %2 written elsewhere, which yours replaced when you left the "
                                        "card:\n\n%3\n")
                             .arg(mineStoredTitle, field, theirs);
    EXPECT_TRUE(waitUntil([&] { return fileText(note) == kept; }, 10000))
        << fileText(note).toStdString() << "\n"
        << QDir(AppPaths::documentsDir() + "/vantle/notes").entryList().join(", ").toStdString();

    if (!toldNow) {
        // The next start says where, under the top bar.
        printed.clear();
        start(true);
        const QString line = QStringLiteral("Kept your %1 of \"%2\" as the program quit; the change made "
                                            "elsewhere was kept in %3")
                                 .arg(field, mineStoredTitle, note);
        EXPECT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << line.toStdString() << "\n" << log();
        ASSERT_TRUE(serverStarted()) << log();
        ProgramMcp again(mcpPort);
        EXPECT_EQ(stored(again, id, field), mine);
        EXPECT_FALSE(shows(notice)) << "offered again";
        return;
    }
    EXPECT_EQ(stored(*agent, id, field), mine);
}

INSTANTIATE_TEST_SUITE_P(Each, OfferLeftUndecided,
                         ::testing::Values(Case{Leave::escape, true}, Case{Leave::escape, false},
                                           Case{Leave::anotherCard, true}, Case{Leave::anotherCard, false},
                                           Case{Leave::quit, true}, Case{Leave::quit, false},
                                           Case{Leave::terminate, true}, Case{Leave::terminate, false},
                                           Case{Leave::killThenEscape, true}, Case{Leave::killThenEscape, false}),
                         nameOf);

} // namespace
} // namespace vantle
