#include "FileOperations.h"

#include "FileOperationPaths.h"
#include "FileSystemOps.h"
#include "FilesScreenState.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "store/FileWatcherIndexing.h"
#include "vault/FileActions.h"
#include "vault/FolderManager.h"

#include <QPointer>

namespace vantle {

using namespace fileops;

// ---- Folders ----

void FileOperations::removeRootFromSidebar(const RegisteredFolder& folder) {
    flushEditor();
    if (auto* indexing = dynamic_cast<FileWatcherIndexing*>(m_store.fileWatcher()))
        indexing->watcher().unwatchFolder(folder.path);
    QList<FileEntry> rows;
    bool read = true;
    try {
        rows = m_store.db().fetchFiles(folder.path);
    } catch (const std::exception&) {
        read = false;
    }
    if (read) {
        for (const FileEntry& row : rows) {
            try {
                m_store.db().deleteFileEntry(row.id);
            } catch (const std::exception&) {
            }
            closeIfOpen(row.id);
        }
    }
    m_store.folderManager().unregisterFolder(folder.path);
    m_state.setItemExpanded(QStringLiteral("root:") + folder.path, false);
    m_state.refreshFileData();
    m_state.refreshDestinationTree();
}

void FileOperations::trashRootFolder(const RegisteredFolder& folder) {
    ConfirmRequest request;
    request.title = trashFolderConfirmTitle(folder.name);
    request.message = QStringLiteral("The folder and every file in it go to the Trash.");
    request.confirmLabel = QStringLiteral("Move to Trash");
    request.isDestructive = true;
    const QPointer<FileOperations> self(this);
    request.action = [self, folder] {
        if (self)
            self->trashRootFolderConfirmed(folder);
    };
    m_store.setConfirmRequest(std::move(request));
}

void FileOperations::trashRootFolderConfirmed(const RegisteredFolder& folder) {
    flushEditor();
    try {
        moveToTrash(folder.path);
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to move to Trash: ") + describe(error), false);
        return;
    }
    removeRootFromSidebar(folder);
    toast(QStringLiteral("Moved ") + folder.name + QStringLiteral(" to Trash"), true);
}

void FileOperations::createFolderInDirectory(const QString& directory) {
    QSet<QString> names = directoryNames(directory);
    QString name;
    try {
        for (;;) {
            name = newFolderName(names);
            // A name that differs only in case may be taken on some file systems.
            if (fsops::makeDirectory(join(directory, name)) == fsops::Outcome::done)
                break;
            names.insert(name);
        }
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to create folder: ") + describe(error), false);
        return;
    }
    const std::optional<RegisteredFolder> folder = m_state.registeredFolder(directory);
    if (folder)
        m_state.setItemExpanded(QStringLiteral("root:") + folder->path, true);
    if (!folder || folder->path != directory)
        m_state.setItemExpanded(QStringLiteral("dir:") + directory, true);
    m_state.setEditingOutlineItemId(QStringLiteral("dir:") + join(directory, name));
    m_state.refreshDestinationTree();
}

void FileOperations::renameFolder(const QString& path, const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return;
    const QString target = join(parentOf(path), name);
    if (target == path)
        return;
    if (isHiddenName(name)) {
        toast(hiddenNameMessage(), false);
        return;
    }
    const QString exists =
        QStringLiteral("A folder named ") + quoted(name) + QStringLiteral(" already exists here");
    if (existsAt(target)) {
        toast(exists, false);
        return;
    }
    const std::optional<RegisteredFolder> folder = m_state.registeredFolder(path);
    if (!folder) {
        toast(QStringLiteral("Folder is not in a registered folder"), false);
        return;
    }
    // The open file may lie below: its edits go to its present path first.
    flushEditor();
    try {
        if (fsops::moveNoReplace(path, target) == fsops::Outcome::taken) {
            toast(exists, false);
            return;
        }
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to rename folder: ") + describe(error), false);
        return;
    }

    // Every registered folder the renamed one lies in indexes files below it.
    std::optional<QString> indexError;
    QList<FileEntry> moved;
    for (const RegisteredFolder& registered : m_store.folderManager().folders()) {
        if (!path.startsWith(registered.path + QLatin1Char('/')))
            continue;
        const QString oldRel = path.mid(registered.path.size() + 1);
        const QString newRel = target.mid(registered.path.size() + 1);
        QList<FileEntry> rows;
        try {
            rows = m_store.db().fetchFiles(registered.path);
        } catch (const std::exception& error) {
            indexError = describe(error);
            continue;
        }
        for (FileEntry row : rows) {
            if (!row.relativePath.startsWith(oldRel + QLatin1Char('/')))
                continue;
            row.relativePath = newRel + row.relativePath.mid(oldRel.size());
            try {
                m_store.db().updateFileEntry(row);
                moved.append(row);
            } catch (const std::exception& error) {
                indexError = describe(error);
            }
        }
    }
    m_state.updateCachedEntries(moved);
    m_state.setItemExpanded(QStringLiteral("dir:") + path, false);
    m_state.setItemExpanded(QStringLiteral("dir:") + target, true);
    if (m_store.fileWatcher()) {
        startReindex(Form::renamed, folder->path);
    } else {
        m_state.refreshFileData();
        m_state.refreshDestinationTree();
    }
    if (indexError)
        toast(QStringLiteral("Folder renamed on disk but failed to update index: ") + *indexError, false);
    else
        toast(QStringLiteral("Renamed to ") + name, true);
}

} // namespace vantle
