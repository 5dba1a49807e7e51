#include "agents/ACPSessionController.h"

#include "SessionFixture.h"

using namespace vantle;

namespace {

using Item = ACPSessionController::TranscriptItem;
using ItemKind = Item::Kind;

class ToolCallPreviewTest : public test::SessionFixture {};

// A tool call's preview follows the agent's later updates, as its status
// and title do: an update with the call's input alone changes it, one
// without input keeps it, and another call's update leaves it alone.
TEST_F(ToolCallPreviewTest, ALaterPreviewOfACallReachesTheTranscript) {
    script(test::SessionFixture::handshake() +
           QStringList{
               "read", // session/set_mode to the preferred mode
               "read", // session/prompt
               update(R"({"sessionUpdate":"tool_call","toolCallId":"c1","title":"Edit","status":"pending",)"
                      R"("rawInput":{"file_path":"docs/a.md"}})"),
               update(R"({"sessionUpdate":"tool_call","toolCallId":"c2","title":"Read","status":"pending",)"
                      R"("rawInput":{"file_path":"notes.md"}})"),
               // The input, once the agent has it all.
               update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1",)"
                      R"("rawInput":{"file_path":"docs/setup.md"}})"),
               update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c1","status":"in_progress"})"),
               update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c2","status":"completed",)"
                      R"("rawInput":{"file_path":"notes/today.md"}})"),
               reply(4, R"({"stopReason":"end_turn"})"),
               "readeof",
           });
    ACPSessionController controller;
    controller.start(card(), test::scratchDir("workspace"), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return controller.phase().kind == ACPSessionController::Phase::Kind::ready; },
                                30000))
        << controller.phase().message.toStdString();
    QList<Item> calls;
    for (const Item& item : controller.transcript()) {
        if (item.kind.value == ItemKind::Case::toolCall)
            calls.append(item);
    }
    const QList<Item> expected{
        {"tool-c1", ItemKind::toolCall("in_progress"), "Edit", QString("docs/setup.md")},
        {"tool-c2", ItemKind::toolCall("completed"), "Read", QString("notes/today.md")},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].detail.value_or("(none)").toStdString(), expected[i].detail->toStdString());
        EXPECT_EQ(calls[i].kind.status.toStdString(), expected[i].kind.status.toStdString());
    }
    EXPECT_EQ(calls, expected);
    controller.stop();
}

} // namespace
