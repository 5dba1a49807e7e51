/*
 * Fills the board store's service table with the program's real objects. Each entry set here is a
 * lambda, so nothing is built, searched for or loaded until the store calls it. The two snapshot
 * readers are left at the defaults given in the struct.
 */
#include "BoardStoreServices.h"
#include "FileWatcherIndexing.h"

#include "agents/ClaudeRunner.h"
#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "meetings/GranolaAuth.h"

namespace vantle {

BoardStoreServices BoardStoreServices::standard() {
    BoardStoreServices services;
    services.makeFolderIndexing = [](std::shared_ptr<DatabaseManager> db) {
        return std::make_unique<FileWatcherIndexing>(std::move(db));
    };
    services.makeMCPServer = [](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders),
                                                LocalMCPServer::defaultPort);
    };
    services.findClaudeExecutable = [] { return ClaudeRunner::findClaudeExecutable(); };
    services.granolaTokenStored = [] { return GranolaAuth::shared().loadToken().has_value(); };
    return services;
}

} // namespace vantle
