#pragma once

#include "FilesFilter.h"
#include "vault/DestinationFolder.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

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
    // `files` by id, for the outline's favourites; filled by indexFiles().
    QHash<QString, FileEntry> filesById;

    // The filter as it stood when the read began, applied off the GUI
    // thread too; the screen takes it when nothing changed meanwhile.
    struct Filtered {
        QString query;
        QSet<QString> tagIds;
        QList<RegisteredFolder> folders;
        QList<FileEntry> entries;
        QList<FolderSection> sections;
    };
    std::optional<Filtered> filtered;

    void indexFiles();
    void applyFilter(const QString& query, const QSet<QString>& tagIds, const QList<RegisteredFolder>& folders);

    static FileDataSnapshot read(const std::shared_ptr<DatabaseManager>& db, const QList<RegisteredFolder>& folders);
};

} // namespace vantle
