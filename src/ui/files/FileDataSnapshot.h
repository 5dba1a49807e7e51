#pragma once

#include "FilesFilter.h"
#include "vault/DestinationFolder.h"

#include <QHash>
#include <QList>

#include <memory>

namespace vantle {

class DatabaseManager;

// What one reload of the files screen reads: every indexed file, each
// file's tags, the "Move to" tree and the search keys. Read off the GUI
// thread; a failed part is empty.
struct FileDataSnapshot {
    QList<FileEntry> files;
    QHash<QString, QList<Tag>> tagsByFile;
    QList<DestinationFolder> destinations;
    QList<SearchableEntry> searchable;

    static FileDataSnapshot read(const std::shared_ptr<DatabaseManager>& db, const QList<RegisteredFolder>& folders);
};

} // namespace vantle
