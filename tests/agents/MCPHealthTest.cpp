/*
 * Checks how the text of an MCP server list becomes servers with a status, and how those become a
 * sign-in note. The second half does the same for Claude's permission settings: allow rules are
 * read from two files, filtered down to the broad ones and summed up in a note. The parsing and
 * note tests work on literals alone, while the one that reads settings writes real files under the
 * home folder. Both notes are absent, not empty, when there is nothing to tell.
 */
#include "agents/MCPHealth.h"
#include "agents/ClaudeAllowRules.h"

#include "AgentTestUtil.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Server = MCPHealth::Server;
using Status = Server::Status;

// A line counts only with a name, a colon and a status after " - ", so the last three lines and
// the heading give nothing. In "odd: node a - b.js - pending" the last " - " starts the status;
// "pending" is no known word, hence unknown.
TEST(MCPHealth, ParsesListLinesWithOrWithoutTerminalCodes) {
    const QString plain = "Checking MCP server health\xE2\x80\xA6\n"
                          "\n"
                          "vantle-local: http://localhost:19840/mcp (HTTP) - \xE2\x9C\x93 Connected\n"
                          "  linear: https://mcp.linear.app/sse (SSE) - \xE2\x9A\xA0 Needs authentication  \n"
                          "broken: npx -y broken-server - \xE2\x9C\x97 Failed to connect\n"
                          "odd: node a - b.js - pending\n"
                          "no status: just an address\n"
                          "no colon - connected\n"
                          " : empty name - connected\n";
    const QList<Server> expected{{"vantle-local", Status::connected},
                                 {"linear", Status::needsAuth},
                                 {"broken", Status::failed},
                                 {"odd", Status::unknown}};
    EXPECT_EQ(MCPHealth::parse(plain), expected);

    // The same servers with escape codes around names and statuses. The codes include a two-part
    // one (33;1m) and one that does not end in m (the erase code K), and the first line ends in a
    // carriage return as well.
    const QString coloured =
        "\x1B[2mChecking MCP server health\x1B[22m\r\n"
        "\x1B[1mvantle-local\x1B[0m: http://localhost:19840/mcp (HTTP) - \x1B[32m\xE2\x9C\x93 "
        "Connected\x1B[39m\n"
        "\x1B[1mlinear\x1B[0m: https://mcp.linear.app/sse (SSE) - \x1B[33;1m\xE2\x9A\xA0 Needs "
        "authentication\x1B[0m\n"
        "\x1B[1mbroken\x1B[0m: npx -y broken-server - \x1B[31m\xE2\x9C\x97 Failed to connect\x1B[K\n"
        "\x1B[1modd\x1B[0m: node a - b.js - pending\n";
    EXPECT_EQ(MCPHealth::parse(coloured), expected);
}

// Case does not matter, and a need for authentication outranks the word "connected" in the same
// text. In the last case only the text after the final " - " is judged, so the earlier "failed"
// has no effect.
TEST(MCPHealth, ClassifiesStatusTextsByTheWordsTheyHold) {
    const std::pair<const char*, Status> cases[] = {
        {"s: a - NEEDS AUTHENTICATION, not connected", Status::needsAuth},
        {"s: a - not connected", Status::connected},
        {"s: a - \xE2\x9C\x97 Failed to connect", Status::failed},
        {"s: a - disconnected", Status::connected},
        {"s: a - timed out", Status::unknown},
        {"s: http://h/x - y - failed - connected", Status::connected},
    };
    for (const auto& [line, status] : cases)
        EXPECT_EQ(MCPHealth::parseMCPListLine(line), (Server{"s", status})) << line;
}

TEST(MCPHealth, SignInNoteListsServersThatNeedSigningInInOrder) {
    const QString tail = " connected but not signed in, so those tools aren't available here. Sign in once: "
                         "run `claude` in this "
                         "folder, then `/mcp`.";
    EXPECT_EQ(MCPHealth::signInNote({{"x", Status::connected}, {"y", Status::failed}}), std::nullopt);
    EXPECT_EQ(MCPHealth::signInNote({}), std::nullopt);
    EXPECT_EQ(MCPHealth::signInNote({{"solo", Status::needsAuth}}), "solo is" + tail);
    // The names come out sorted, not in list order: b and a give "a and b". The verb follows the
    // count.
    EXPECT_EQ(MCPHealth::signInNote(
                  {{"b", Status::needsAuth}, {"ok", Status::connected}, {"a", Status::needsAuth}}),
              "a and b are" + tail);
    EXPECT_EQ(
        MCPHealth::signInNote({{"c", Status::needsAuth}, {"a", Status::needsAuth}, {"b", Status::needsAuth}}),
        "a, b and c are" + tail);
    // Of a name made of parts joined by colons, the note shows only the last.
    EXPECT_EQ(MCPHealth::signInNote({{"plugin:acme:docs", Status::needsAuth}}), "docs is" + tail);
}

// Writes into the home folder of the run, so that must be one whose Claude settings may be
// overwritten. The test below also needs it to hold no allow rules at the start.
void writeSettings(const QString& name, const QByteArray& json) {
    test::writeFile(QDir::homePath() + "/.claude/" + name, json);
}

TEST(ClaudeAllowRules, ReadsHomeSettingsThenLocalSettingsOfTheRightShapeOnly) {
    EXPECT_TRUE(ClaudeAllowRules::home().isEmpty());
    // The j delimiter is needed because Read(*)" contains the two characters that would end a
    // plain raw string.
    writeSettings("settings.json", R"j({"permissions":{"allow":["Bash","Read(*)"],"deny":["x"]}})j");
    writeSettings("settings.local.json", R"({"permissions":{"allow":["mcp__x"]}})");
    EXPECT_EQ(ClaudeAllowRules::home(), (QStringList{"Bash", "Read(*)", "mcp__x"}));

    // A file of the wrong shape adds no rules and leaves those of the other file in place. One
    // entry that is not a string, like the 3 here, is enough to discard its list.
    const QByteArray wrongShapes[] = {
        R"({"permissions":{"allow":["Bash",3]}})",
        R"({"permissions":{"allow":"Bash"}})",
        R"({"permissions":["Bash"]})",
        R"(["Bash"])",
        "not json",
        R"({"allow":["Bash"]})",
    };
    for (const QByteArray& json : wrongShapes) {
        writeSettings("settings.local.json", json);
        EXPECT_EQ(ClaudeAllowRules::home(), (QStringList{"Bash", "Read(*)"})) << json.toStdString();
    }
}

TEST(ClaudeAllowRules, NoteNamesBroadRulesAndCountsTheOthers) {
    // A rule is broad when it is a bare tool name or its brackets hold just * or *:*. Outer spaces
    // are ignored for the check but kept in the result, as " Read(*) " shows; blank rules, empty
    // brackets and an unclosed bracket do not count.
    EXPECT_EQ(ClaudeAllowRules::broad({"Bash", " Read(*) ", "Edit(src/**)", "Bash(*:*)", "Bash(npm:*)", "",
                                       "Web(*", "\t", "Task()"}),
              (QStringList{"Bash", " Read(*) ", "Bash(*:*)"}));

    const QString lead = "Your Claude Code settings let ";
    const QString end = " run without asking. Edit ~/.claude/settings.json to tighten it.";
    struct Case {
        QStringList rules;
        // The middle of the sentence between lead and end; nullopt means that no note is expected.
        std::optional<QString> list;
    };
    const Case cases[] = {
        {{"Bash", "Read(*)", "mcp__x", "Edit(src/**)"}, "Bash and 2 other tools"},
        {{"WebFetch(*)", "Write"}, "WebFetch, Write"},
        {{"Write", "WebFetch(*)", "Write(*)", "Grep"}, "WebFetch, Write and 1 other tool"},
        {{"mcp__only(*)"}, "1 tool"},
        {{"Read", "Glob"}, "2 tools"},
        {{" Bash(*) ", "Bash", "\tWrite"}, "Bash, Write"},
        {{"Edit(src/**)", "Bash(git status)"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto expected = c.list ? std::optional<QString>(lead + *c.list + end) : std::nullopt;
        EXPECT_EQ(ClaudeAllowRules::permissionNote(c.rules), expected) << c.rules.join(",").toStdString();
    }
}

} // namespace
