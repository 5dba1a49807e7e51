/*
 * Holds the board tool names of PermissionPolicy to the tools that MCPToolHandler defines, less
 * those whose names start with delete_, so that changing one list alone fails.
 */
#include "agents/PermissionPolicy.h"
#include "mcp/MCPToolHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vantle;

namespace {

TEST(PermissionPolicyCatalogue, BoardToolsAreTheCataloguesToolsLessTheDeletingOnes) {
    QStringList catalogue;
    for (const QJsonValue& tool : MCPToolHandler::toolDefinitions())
        catalogue.append(tool.toObject().value("name").toString());
    ASSERT_EQ(catalogue.size(), 19);
    QStringList nonDeleting;
    for (const QString& name : catalogue) {
        if (!name.startsWith("delete_"))
            nonDeleting.append(name);
    }
    QStringList board = PermissionPolicy::boardToolNames();
    // Order is free, but a name listed twice on one side still fails.
    std::sort(board.begin(), board.end());
    std::sort(nonDeleting.begin(), nonDeleting.end());
    EXPECT_EQ(board, nonDeleting);
}

} // namespace
