#pragma once

// The board's services for tests: nothing reaches out of the test.
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"

namespace vantle::test {

// No server, no watcher, no claude tool, no Granola token.
inline BoardStoreServices quietServices() {
    BoardStoreServices services;
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    return services;
}

// Quiet, with the vault's real indexer and watcher.
inline BoardStoreServices servicesWithWatcher() {
    BoardStoreServices services = quietServices();
    services.makeFolderIndexing = [](std::shared_ptr<DatabaseManager> db) {
        return std::make_unique<FileWatcherIndexing>(std::move(db));
    };
    return services;
}

} // namespace vantle::test
