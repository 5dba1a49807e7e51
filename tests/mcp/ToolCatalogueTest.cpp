/*
 * Checks the published tool list and the exact wording of tool errors, partly over HTTP and partly
 * by calling the handler directly. The list test starts a server, sends it a raw tools/list
 * request and compares the reply with a JSON file found through VANTLE_TEST_SOURCE_DIR. The schema
 * test reads the definitions straight from MCPToolHandler, with no server. The other tests compare
 * whole description strings, so a reworded message fails here.
 */
#include "McpTestClient.h"

#include "mcp/ToolError.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// A file that can't be opened is recorded as a failure but does not stop the function; the empty
// read then parses to an empty array, which the caller's size check rejects.
QJsonArray goldenTools() {
    QFile file(qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/tests/mcp/tools-list.golden.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object().value("tools").toArray();
}

TEST(ToolCatalogueTest, ToolsListMatchesTheGoldenCatalogue) {
    const QJsonArray golden = goldenTools();
    // Adding or removing a tool means changing this number along with the golden file.
    ASSERT_EQ(golden.size(), 19);

    auto server = startServer();
    const quint16 port = server->actualPort();
    // The second round asks the same server again, so a list that changed after its first use
    // would fail.
    for (int call = 0; call < 2; ++call) {
        const RawResponse response =
            exchange(port, rpcRequest(port, R"({"jsonrpc":"2.0","id":"list","method":"tools/list"})"));
        ASSERT_EQ(response.status, 200);
        const QJsonObject reply = response.json();
        EXPECT_EQ(reply.value("id"), QJsonValue("list"));
        EXPECT_EQ(reply.value("result").toObject().keys(), QStringList{"tools"});
        const QJsonArray tools = reply.value("result").toObject().value("tools").toArray();
        // Must be fatal: the loop below takes its bound from the golden array and uses it to index
        // both.
        ASSERT_EQ(tools.size(), golden.size());
        // Tools are compared by position, so a new order fails even when each definition is
        // unchanged.
        for (qsizetype i = 0; i < golden.size(); ++i)
            EXPECT_EQ(tools[i], golden[i])
                << "tool " << i << ":\n got  "
                << QJsonDocument(tools[i].toObject()).toJson(QJsonDocument::Compact).toStdString()
                << "\n want "
                << QJsonDocument(golden[i].toObject()).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(ToolCatalogueTest, SchemasCarryOnlyTypesDescriptionsAndRequiredKeys) {
    const QJsonArray tools = MCPToolHandler::toolDefinitions();
    EXPECT_EQ(tools.first().toObject().value("name"), QJsonValue("list_tasks"));
    EXPECT_EQ(tools.last().toObject().value("name"), QJsonValue("set_due_date"));
    for (const QJsonValue& tool : tools) {
        const QJsonObject schema = tool.toObject().value("inputSchema").toObject();
        SCOPED_TRACE(tool.toObject().value("name").toString().toStdString());
        EXPECT_EQ(schema.value("type"), QJsonValue("object"));
        // A tool without required parameters leaves the key out; an empty array is not accepted.
        if (schema.contains("required")) {
            EXPECT_FALSE(schema.value("required").toArray().isEmpty());
        }
        for (const QJsonValue& property : schema.value("properties").toObject()) {
            QStringList keys = property.toObject().keys();
            // Only some properties have "items", and removeOne does nothing when it is absent.
            // What remains is compared in sorted order, as QJsonObject returns its keys.
            keys.removeOne("items");
            EXPECT_EQ(keys, (QStringList{"description", "type"}));
        }
    }
}

// An empty string counts as given, and a null counts as a wrong type, not as missing. Keys match
// by case: "ID" is reported missing although "id" is there.
TEST(ToolCatalogueTest, RequiredStringRule) {
    const QJsonObject arguments{{"id", "A"},      {"empty", ""},     {"number", 5},
                                {"flag", true},   {"list", QJsonArray{"x"}},
                                {"object", QJsonObject{}},           {"nothing", QJsonValue::Null}};
    EXPECT_EQ(MCPToolHandler::requiredString(arguments, "id"), "A");
    EXPECT_EQ(MCPToolHandler::requiredString(arguments, "empty"), "");

    struct Case {
        QJsonObject arguments;
        QString key;
        QString description;
    };
    const Case cases[] = {
        {{}, "id", "Missing required parameter: id"},
        {arguments, "ID", "Missing required parameter: ID"},
        {arguments, "number", "Invalid argument: number must be String, got number"},
        {arguments, "flag", "Invalid argument: flag must be String, got boolean"},
        {arguments, "list", "Invalid argument: list must be String, got array"},
        {arguments, "object", "Invalid argument: object must be String, got object"},
        {arguments, "nothing", "Invalid argument: nothing must be String, got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        try {
            MCPToolHandler::requiredString(c.arguments, c.key);
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.description(), c.description);
        }
    }
}

TEST(ToolCatalogueTest, ToolErrorTexts) {
    EXPECT_EQ(ToolError::unknownTool("x").description(), "Unknown tool: x");
    EXPECT_EQ(ToolError::missingParam("id").description(), "Missing required parameter: id");
    EXPECT_EQ(ToolError::notFound("Card 1").description(), "Not found: Card 1");
    EXPECT_EQ(ToolError::invalidArgument("why").description(), "Invalid argument: why");
    EXPECT_EQ(ToolError::noVaultConfigured().description(),
              QStringLiteral("No file vault configured. Open vantle and add a folder in Files "
                             "\u2192 Add Folder."));
}

TEST(ToolCatalogueTest, NamesOutsideTheCatalogueAreUnknownTools) {
    // Built without a database or folder manager, so the test relies on a name being rejected
    // before either is needed.
    MCPToolHandler handler(nullptr, nullptr);
    // Names must match exactly: a capital letter or a trailing space makes the real tool
    // list_tasks unknown.
    for (const QString& name : {QString(), QString("List_Tasks"), QString("list_tasks "),
                               QString("no_such_tool")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            handler.callTool(name, {});
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::unknownTool);
            EXPECT_EQ(error.description(), "Unknown tool: " + name);
        }
    }
}

} // namespace
