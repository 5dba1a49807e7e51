#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vantle {

class DatabaseManager;
class FolderManager;

// The board and file tools that agents call through the local server. Lives
// on the GUI thread; every tool runs there to completion, one call at a time.
class MCPToolHandler {
public:
    MCPToolHandler(DatabaseManager* db, FolderManager* folderManager);

    // The nineteen tool definitions in catalogue order.
    static QJsonArray toolDefinitions();

    // Runs the named tool (name compared exactly, with case). Throws
    // ToolError::unknownTool for any other name, and whatever the tool throws.
    QJsonObject callTool(const QString& name, const QJsonObject& arguments);

    // The string member `key` of `arguments`; throws missingParam when it is
    // absent and invalidArgument when it is not a string. An empty string is
    // returned like any other.
    static QString requiredString(const QJsonObject& arguments, const QString& key);

private:
    static QJsonArray buildCatalogue();

    using Tool = QJsonObject (MCPToolHandler::*)(const QJsonObject& arguments);

    // Tool name -> member function. Each tool body registers itself here; a
    // catalogued name without an entry answers as an unknown tool, so a call
    // never reports a success it did not have.
    static const QHash<QString, Tool>& tools();

    DatabaseManager* db;
    FolderManager* folderManager;
};

} // namespace vantle
