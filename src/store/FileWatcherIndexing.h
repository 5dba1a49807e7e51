#pragma once

#include "FolderIndexing.h"

#include "vault/FileWatcher.h"

#include <memory>

namespace vantle {

class DatabaseManager;

// The vault's FileWatcher as the store's folder indexer; it keeps the
// database it indexes into alive as long as it lives.
class FileWatcherIndexing : public FolderIndexing {
public:
    explicit FileWatcherIndexing(std::shared_ptr<DatabaseManager> db);

    void indexFolderSync(const QString& path) override { m_watcher.indexFolderSync(path); }
    QCoro::Task<void> indexFolderAsync(QString path) override { return m_watcher.indexFolderAsync(std::move(path)); }
    void watchFolder(const QString& path, std::function<void()> onChange) override {
        m_watcher.watchFolder(path, std::move(onChange));
    }

    void stop() override { m_watcher.stop(); }

    FileWatcher& watcher() { return m_watcher; }

private:
    std::shared_ptr<DatabaseManager> m_db; // declared first: outlives the watcher
    FileWatcher m_watcher;
};

} // namespace vantle
