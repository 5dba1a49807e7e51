#pragma once

#include "FolderIndexing.h"
#include "ReloadSnapshot.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class DatabaseManager;
class FolderManager;
class LocalMCPServer;

// What the board store needs of its neighbours, each as one narrow entry the
// real object fills and a test can replace.
struct BoardStoreServices {
    // Makes the folder indexer and watcher over the board database. Empty
    // means the board runs without one: nothing is indexed or watched.
    std::function<std::unique_ptr<FolderIndexing>(std::shared_ptr<DatabaseManager>)> makeFolderIndexing;
    // Makes the local MCP server, not yet started, with its tool handler on
    // the board database and the registered folders.
    std::function<std::unique_ptr<LocalMCPServer>(DatabaseManager&, FolderManager&)> makeMCPServer;
    // The absolute path of the `claude` tool, or nothing.
    std::function<std::optional<QString>()> findClaudeExecutable;
    // Whether a Granola token is stored.
    std::function<bool()> granolaTokenStored;
    // Reads the reload's snapshot on a worker thread.
    std::function<std::optional<ReloadSnapshot>(const DatabaseManager&, const std::optional<QString>&)> readSnapshot =
        &ReloadSnapshot::read;
    // Reads the selected card's history on a worker thread.
    std::function<QList<CardEvent>(const DatabaseManager&, const QString&)> readActivity =
        &ReloadSnapshot::readActivity;

    // The program's own objects: the vault's file watcher, the local server
    // on its standard port, the claude locator and the stored Granola token.
    static BoardStoreServices standard();
};

} // namespace vantle
