/*
 * Checks how ACP messages are read and built, with fixed JSON in and exact values out and no
 * process involved. Most tests are tables: each row is parsed by a function of ACPMessages and
 * compared with the event, request or preview it must give, where nullopt means the input is
 * passed over. The rows fix the fallbacks for missing or wrongly typed fields, so a changed
 * default shows up here first.
 */
#include "agents/ACPClient.h"
#include "agents/ACPMessages.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Text that is malformed or no object becomes an empty object, so a typing error in a row looks
// like an empty message.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The joined string is a temporary; it lives until the whole expression is done, so the pointer
// from c_str() stays valid while it is parsed.
std::optional<ACPEvent> updateEvent(const char* updateJson) {
    return ACPMessages::parseSessionUpdate(json((std::string(R"({"sessionId":"s","update":)") + updateJson + "}").c_str()));
}

TEST(ACPMessages, SessionUpdatesBecomeEvents) {
    struct Case {
        const char* update;
        std::optional<ACPEvent> expected;
    };
    // A tool call needs its id; a missing or non-text title becomes "Tool call" and a missing
    // status "pending". An update that carries no usable change gives no event, and wrongly typed
    // fields count as missing: the title ["x"] is left out while the status beside it is kept.
    const Case cases[] = {
        {R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hi"}})",
         ACPEvent{ACPEvent::AgentText{"Hi"}}},
        {R"({"sessionUpdate":"agent_thought_chunk","content":{"text":"hmm"}})", ACPEvent{ACPEvent::AgentThought{"hmm"}}},
        {R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image"}})", std::nullopt},
        {R"({"sessionUpdate":"agent_message_chunk","content":"text"})", std::nullopt},
        {R"({"sessionUpdate":"tool_call","toolCallId":"t1"})", ACPEvent{ACPEvent::ToolCall{"t1", "Tool call", "pending", {}}}},
        {R"({"sessionUpdate":"tool_call","toolCallId":"t1","title":7,"status":"in_progress",)"
         R"("rawInput":{"file_path":"/a.md","command":"make test"}})",
         ACPEvent{ACPEvent::ToolCall{"t1", "Tool call", "in_progress", "make test"}}},
        {R"({"sessionUpdate":"tool_call","title":"Read"})", std::nullopt},
        {R"({"sessionUpdate":"tool_call_update","toolCallId":"t1"})", std::nullopt},
        {R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","rawInput":{}})", std::nullopt},
        {R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","rawInput":{"command":"ls"}})",
         ACPEvent{ACPEvent::ToolCallUpdate{"t1", {}, {}, "ls"}}},
        {R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","status":"completed","title":["x"]})",
         ACPEvent{ACPEvent::ToolCallUpdate{"t1", "completed", {}, {}}}},
        {R"({"sessionUpdate":"current_mode_update","currentModeId":"plan"})", ACPEvent{ACPEvent::ModeChanged{"plan"}}},
        {R"({"sessionUpdate":"current_mode_update"})", std::nullopt},
        {R"({"sessionUpdate":"available_commands_update","availableCommands":[]})", std::nullopt},
        {R"({"sessionUpdate":3})", std::nullopt},
        {R"("agent_message_chunk")", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updateEvent(c.update), c.expected) << c.update;
}

TEST(ACPMessages, PermissionRequestsFallBackToDefaults) {
    struct Case {
        const char* params;
        ACPPermissionRequest expected;
    };
    // An option without an id is dropped alone, but an entry that is no object ("oops") empties
    // the whole list, as does a list that is no array. A missing kind counts as allow_once, and
    // the tool's name falls back to the title. The 4 is the request id handed in by the caller.
    const Case cases[] = {
        {R"({"options":[{"optionId":"x"},{"name":"no id"},{"optionId":"n","name":"No","kind":"reject_once"}]})",
         {4, "Claude asks for permission", "Claude asks for permission", {}, {{"x", "x", "allow_once"}, {"n", "No", "reject_once"}}, {}}},
        {R"({"toolCall":{"title":"Write file","rawInput":{"path":"/tmp/a"}},"options":[{"optionId":"a"},"oops"]})",
         {4, "Write file", "Write file", "/tmp/a", {}, {}}},
        {R"({"toolCall":{"title":"Edit","toolName":"mcp__vantle-local__update_task","rawInput":"ls"},"options":{}})",
         {4, "Edit", "mcp__vantle-local__update_task", {}, {}, "mcp__vantle-local__update_task"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ACPMessages::parsePermissionRequest(4, json(c.params)), c.expected) << c.params;
}

TEST(ACPMessages, ModesComeFromTheSessionResult) {
    EXPECT_EQ(ACPMessages::parseModes(json(R"({"sessionId":"s","modes":{"currentModeId":"default","availableModes":[)"
                                           R"({"id":"default","name":"Manual","description":"Ask first"},)"
                                           R"({"name":"nameless"},{"id":"plan"}]}})")),
              (QList<ACPSessionMode>{{"default", "Manual", "Ask first"}, {"plan", "plan", ""}}));
    EXPECT_TRUE(ACPMessages::parseModes(json(R"({"sessionId":"s"})")).isEmpty());
    // One entry that is no object voids the whole list, while the nameless one above only loses
    // its own place.
    EXPECT_TRUE(ACPMessages::parseModes(json(R"({"modes":{"availableModes":[{"id":"a"},1]}})")).isEmpty());
}

TEST(ACPMessages, PreviewsToolInputOnOneShortLine) {
    const QString twoHundred(200, 'x');
    // An "e" and a combining accent are two code units but one character, so 141 of them are 282
    // units. The cut after 140 characters therefore falls at unit 280 and splits no pair.
    const QString accented = QString::fromUtf8("e\u0301").repeated(141);
    struct Case {
        QJsonObject input;
        std::optional<QString> expected;
    };
    // A command wins over a file path, and a pattern over a path. An empty command gives no
    // preview even though a path is present. Runs of white space, the wide Unicode space included,
    // become one space. Exactly 140 characters stay whole; 200 are cut to 140 with an ellipsis
    // added.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"file_path", "/a.md"}, {"command", "make"}}, "make"},
        {{{"title", "T"}, {"path", "/p"}, {"pattern", "*.md"}}, "*.md"},
        {{{"command", ""}, {"path", "/p"}}, std::nullopt},
        {{{"numbers", QJsonArray{1, 2}}}, R"({"numbers":[1,2]})"},
        {{{"command", "git   status\n\n  --short\t"}}, "git status --short"},
        {{{"text", QString::fromUtf8("a\u2003\u2003b")}}, "a b"},
        {{{"command", twoHundred}}, twoHundred.left(140) + QChar(0x2026)},
        {{{"command", twoHundred.left(140)}}, twoHundred.left(140)},
        {{{"text", accented}}, accented.left(280) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ACPMessages::permissionPreview(c.input), c.expected)
            << QJsonDocument(c.input).toJson(QJsonDocument::Compact).toStdString();
    }
    EXPECT_EQ(ACPMessages::permissionPreview(std::nullopt), std::nullopt);
}

TEST(ACPMessages, McpServerEntryCarriesTheBearerHeaderOnlyWithAToken) {
    EXPECT_EQ(ACPClient::httpMCPServer("vantle-local", "http://localhost:19840/mcp", QString("tok")),
              json(R"({"type":"http","name":"vantle-local","url":"http://localhost:19840/mcp",)"
                   R"("headers":[{"name":"Authorization","value":"Bearer tok"}]})"));
    // Without a token the `headers` key is absent altogether, not an empty list.
    EXPECT_EQ(ACPClient::httpMCPServer("other", "http://localhost:1/mcp", std::nullopt),
              json(R"({"type":"http","name":"other","url":"http://localhost:1/mcp"})"));
}

TEST(ACPMessages, OnlyWholeNumbersAreIds) {
    // JSON does not tell 3 from 3.0, so both are ids. A fraction, a text "3" and null are refused,
    // not converted.
    EXPECT_EQ(ACPMessages::integerId(QJsonValue(3)), 3);
    EXPECT_EQ(ACPMessages::integerId(QJsonValue(3.0)), 3);
    EXPECT_EQ(ACPMessages::integerId(QJsonValue(3.5)), std::nullopt);
    EXPECT_EQ(ACPMessages::integerId(QJsonValue("3")), std::nullopt);
    EXPECT_EQ(ACPMessages::integerId(QJsonValue()), std::nullopt);
}

} // namespace
