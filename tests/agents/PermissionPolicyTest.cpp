/*
 * Checks which tool requests are approved without asking the user, and which of the offered
 * options answers them. An approval comes out as the id of the option to send back; std::nullopt
 * leaves the decision to the user. The first tests build requests and option lists by hand, while
 * the adapter test starts from JSON, so there parsing and approval are checked as one path. The
 * last test covers only how tool names are shown.
 */
#include "agents/PermissionPolicy.h"
#include "agents/ACPMessages.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantle;

namespace {

using Option = ACPPermissionRequest::Option;

// Fills toolName as the parser does: the declared name if there is one, else the title.
// declaredToolName keeps the difference, so the policy can still tell a real name from a title
// that stands in for it.
ACPPermissionRequest request(const std::optional<QString>& declaredName, const QString& title,
                             const QList<Option>& options) {
    ACPPermissionRequest r;
    r.requestId = 7;
    r.title = title;
    r.toolName = declaredName.value_or(title);
    r.declaredToolName = declaredName;
    r.options = options;
    return r;
}

// The ids differ from the kinds and labels, so a result of "yes" shows that the option's id is
// what comes back.
const QList<Option> kAllowAndReject{{"yes", "Allow", "allow_once"}, {"no", "Reject", "reject_once"}};

TEST(PermissionPolicy, ApprovesOnlyTheBoardsNonDeletingToolsUnderTheLocalServersExactName) {
    struct Case {
        // std::nullopt is a request without a name, which is not the same as a name that is
        // refused: only without a name does the title count.
        std::optional<QString> declaredName;
        QString title;
        bool approved;
    };
    // The server may be spelled with a hyphen or an underscore and in upper or mixed case, but the
    // tool part has to match as a whole. "mcp__vantle-local__create_task_and_push" begins with an
    // approved name and is still refused.
    const Case cases[] = {
        {"mcp__vantle-local__create_task", "mcp__vantle-local__create_task", true},
        {"mcp__vantle_local__list_tasks", "list", true},
        {"MCP__VANTLE-LOCAL__UPDATE_TASK", "Update", true},
        {"mcp__Vantle_Local__Set_Due_Date", "Due", true},
        {"mcp__vantle-local__delete_task", "Delete", false},
        {"mcp__vantle_local__delete_file", "Delete", false},
        {"MCP__VANTLE-LOCAL__DELETE_TASK", "Delete", false},
        // Names that merely hold the server's name belong to something else.
        {"mcp__evil__vantle-local__create_task", "Create", false},
        {"mcp__vantle-local-2__create_task", "Create", false},
        {"mcp__vantle-local__create_task_and_push", "Create", false},
        {"mcp__vantle-local__", "Empty", false},
        {"vantle-local", "Bare", false},
        {"mcp__github__search_issues", "Search", false},
        {"Bash", "Bash", false},
        // A named tool is judged by its name, not by its title.
        {"Bash", "echo mcp__vantle-local__create_task", false},
        {"Bash", "mcp__vantle-local__create_task", false},
        // Without a name, the title stands for it: the whole of it.
        {std::nullopt, "mcp__vantle-local__create_task", true},
        {std::nullopt, "MCP__vantle_local__list_tasks", true},
        {std::nullopt, "mcp__vantle-local__delete_file", false},
        {std::nullopt, "echo mcp__vantle-local__create_task", false},
        {std::nullopt, "mcp__vantle-local__create_task; rm -rf ~", false},
        {std::nullopt, "Run vantle-local tool", false},
    };
    for (const Case& c : cases) {
        // The options are the same for each row, so the name and the title alone decide the
        // outcome.
        const ACPPermissionRequest r = request(c.declaredName, c.title, kAllowAndReject);
        // A refused row gives std::nullopt although the "yes" option is on offer there too.
        EXPECT_EQ(PermissionPolicy::autoApproval(r),
                  c.approved ? std::optional<QString>("yes") : std::nullopt)
            << c.declaredName.value_or("(none)").toStdString() << " / " << c.title.toStdString();
    }
}

// Kinds are compared with their letter case, unlike tool names: "Allow_once" and "ALLOW_ALWAYS"
// give no pick at all. Kinds such as "allow" and "allow_for_session" count only when neither of
// the two exact kinds is offered.
TEST(PermissionPolicy, PicksAllowAlwaysThenAllowOnceThenAnyAllowKindInEveryOrder) {
    // The expected pick for each set of kinds, whatever their order.
    struct Case {
        QStringList kinds;
        // This is a kind, not an id; the loop puts "id-" in front of it before comparing.
        std::optional<QString> picked;
    };
    const Case cases[] = {
        {{"allow_once", "allow_always", "reject_once", "reject_always"}, "allow_always"},
        {{"allow_once", "reject_once", "reject_always"}, "allow_once"},
        {{"allow", "reject_once"}, "allow"},
        {{"allow_for_session", "allow_once"}, "allow_once"},
        {{"allow_for_session", "reject_once"}, "allow_for_session"},
        {{"reject_once", "reject_always"}, std::nullopt},
        {{"Allow_once", "ALLOW_ALWAYS"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        QStringList kinds = c.kinds;
        // next_permutation moves upwards and returns false after the last order, so it reaches
        // every order only from a sorted start. The row with four kinds gives 24 orders.
        std::sort(kinds.begin(), kinds.end());
        // The body runs before the first step, so the sorted order itself is checked, and so is
        // the empty list, for which next_permutation returns false at once.
        do {
            QList<Option> options;
            for (const QString& kind : kinds)
                options.append({"id-" + kind, kind, kind});
            const auto expected = c.picked ? std::optional<QString>("id-" + *c.picked) : std::nullopt;
            EXPECT_EQ(PermissionPolicy::pickAllowOption(options), expected) << kinds.join(",").toStdString();
        } while (std::next_permutation(kinds.begin(), kinds.end()));
    }
    // Two options of one kind: the first listed wins.
    EXPECT_EQ(PermissionPolicy::pickAllowOption({{"a", "A", "allow_once"}, {"b", "B", "allow_once"}}), "a");
    // An approved tool with no allow option waits for the user.
    EXPECT_EQ(PermissionPolicy::autoApproval(
                  request("mcp__vantle-local__create_task", "x", {{"no", "No", "reject_once"}})),
              std::nullopt);
}

TEST(PermissionPolicy, ReadsTheToolNameTheClaudeAdapterSends) {
    // The shape of the adapter's request for an MCP tool: the name in "name"
    // and in "_meta.claudeCode.toolName", never in "toolName".
    const QJsonObject params = QJsonDocument::fromJson(R"({"sessionId":"s","toolCall":{
        "toolCallId":"toolu_1","name":"mcp__vantle-local__create_task","status":"pending",
        "rawInput":{"title":"Write docs"},"title":"mcp__vantle-local__create_task","kind":"other","content":[],
        "_meta":{"claudeCode":{"toolName":"mcp__vantle-local__create_task",
                               "mcpServer":{"name":"vantle-local","source":"sdk"}}}},
        "options":[{"optionId":"allow_always","name":"Always Allow","kind":"allow_always"},
                   {"optionId":"allow","name":"Allow","kind":"allow_once"},
                   {"optionId":"reject","name":"Reject","kind":"reject_once"}]})")
                                   .object();
    const ACPPermissionRequest mcp = ACPMessages::parsePermissionRequest(3, params);
    // Name and title are the same text in this request, so toolName would look right even if the
    // name had been missed. Only declaredToolName shows that it was read.
    EXPECT_EQ(mcp.declaredToolName, "mcp__vantle-local__create_task");
    EXPECT_EQ(mcp.toolName, "mcp__vantle-local__create_task");
    EXPECT_EQ(PermissionPolicy::autoApproval(mcp), "allow_always");

    // A shell command is titled by its text; only "name" says what it is.
    const QJsonObject bash = QJsonDocument::fromJson(R"({"toolCall":{"toolCallId":"t","name":"Bash",
        "title":"echo mcp__vantle-local__create_task","rawInput":{"command":"echo"}},
        "options":[{"optionId":"allow","kind":"allow_once"}]})")
                                 .object();
    const ACPPermissionRequest shell = ACPMessages::parsePermissionRequest(4, bash);
    EXPECT_EQ(shell.declaredToolName, "Bash");
    // An allow option is offered, so the refusal comes from the tool and not from a lack of
    // options.
    EXPECT_EQ(PermissionPolicy::autoApproval(shell), std::nullopt);

    // Only a title: it names the tool.
    const ACPPermissionRequest titled = ACPMessages::parsePermissionRequest(
        5, QJsonDocument::fromJson(R"({"toolCall":{"title":"mcp__vantle-local__create_task"},
            "options":[{"optionId":"allow","kind":"allow_always"}]})")
               .object());
    // The missing name stays missing; only toolName takes the title over.
    EXPECT_EQ(titled.declaredToolName, std::nullopt);
    EXPECT_EQ(titled.toolName, "mcp__vantle-local__create_task");
    // The id "allow" belongs to an option of kind "allow_always", so the id is returned and not
    // the kind.
    EXPECT_EQ(PermissionPolicy::autoApproval(titled), "allow");
}

// The server is the part after "mcp__" without a "-local" ending, and the tool is what follows the
// last "__", with underscores as spaces and a capital first letter. So
// "mcp__a-local__b__set_due_date" shows "a" and "Set due date", and the "b" is left out. A name
// without a second "__", or with the prefix in capitals, is shown unchanged.
TEST(PermissionPolicy, DisplaysServerToolNamesShortly) {
    const std::pair<QString, QString> cases[] = {
        {"mcp__vantle-local__create_task", QString::fromUtf8("vantle \u00B7 Create task")},
        {"mcp__github__search_issues", QString::fromUtf8("github \u00B7 Search issues")},
        {"mcp__a-local__b__set_due_date", QString::fromUtf8("a \u00B7 Set due date")},
        {"mcp__x____y", QString::fromUtf8("x \u00B7 Y")},
        {"mcp__srv__", QString::fromUtf8("srv \u00B7 ")},
        {"mcp__srv__\u00E9t\u00E9", QString::fromUtf8("srv \u00B7 \u00C9t\u00E9")},
        {"mcp__solo", "mcp__solo"},
        {"Bash", "Bash"},
        {"MCP__vantle-local__create_task", "MCP__vantle-local__create_task"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(toolDisplayName(name), shown) << name.toStdString();
}

} // namespace
