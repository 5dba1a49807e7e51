#pragma once

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "store/BoardStore.h"

#include <QHostAddress>
#include <QTcpServer>

#include <memory>

namespace vantle::test {

// A loopback port that is free at this moment, for a server a test starts.
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Store services with no agent tool and no Granola token, whose local server
// listens on `port` with the token "token-1".
inline BoardStoreServices servicesServingOn(quint16 port) {
    BoardStoreServices services;
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    services.makeMCPServer = [port](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port,
                                                QStringLiteral("token-1"));
    };
    return services;
}

} // namespace vantle::test
