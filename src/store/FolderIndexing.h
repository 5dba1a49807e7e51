#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace vantle {

// The folder indexer and watcher as the board store uses it: it keeps the
// markdown files of a registered folder in the file index, each folder on its
// own serial indexing queue.
class FolderIndexing {
public:
    virtual ~FolderIndexing() = default;

    // Indexes the folder on its queue while the caller waits; throws the
    // indexing error.
    virtual void indexFolderSync(const QString& path) = 0;
    // The same indexing without blocking the caller.
    virtual QCoro::Task<void> indexFolderAsync(QString path) = 0;
    // Replaces any earlier watch of `path`; after each settled burst of
    // changes calls `onChange`, possibly on another thread. A folder that
    // cannot be opened is not watched, without an error.
    virtual void watchFolder(const QString& path, std::function<void()> onChange) = 0;
    // Ends index work: a running scan stops after its current write, and
    // none starts after. The store calls it as it goes, since a task waiting
    // on an index may hold the indexer past the store.
    virtual void stop() {}
};

} // namespace vantle
