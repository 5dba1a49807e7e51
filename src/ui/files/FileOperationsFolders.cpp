#include "FileOperations.h"

#include "FileOperationPaths.h"
#include "FileSystemOps.h"
#include "FilesScreenState.h"
#include "OffThread.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "store/FileWatcherIndexing.h"
#include "vault/FileActions.h"
#include "vault/FolderManager.h"

#include <QPointer>

namespace vantle {

using namespace fileops;

namespace {
// The entries below the renamed directories, with their new paths, as the
// index write makes them.
QList<FileEntry> movedEntries(const QList<FileEntry>& entries,
                              const QList<DatabaseManager::DirectoryRename>& renames) {
    QList<FileEntry> moved;
    for (FileEntry entry : entries) {
        for (const DatabaseManager::DirectoryRename& rename : renames) {
            if (entry.folderPath == rename.folderPath &&
                entry.relativePath.startsWith(rename.oldRelative + QLatin1Char('/'))) {
                entry.relativePath = rename.newRelative + entry.relativePath.mid(rename.oldRelative.size());
                moved.append(entry);
                break;
            }
        }
    }
    return moved;
}
} // namespace

// ---- Folders ----

void FileOperations::removeRootFromSidebar(const RegisteredFolder& given) {
    // A copy: the caller's reference may point into the folder list we are about to change.
    const RegisteredFolder folder = given;
    flushEditor();
    afterEditorIndexWrites([this, folder] { removeRootEntries(folder); });
}

void FileOperations::removeRootEntries(const RegisteredFolder& folder) {
    if (auto* indexing = dynamic_cast<FileWatcherIndexing*>(m_store.fileWatcher()))
        indexing->watcher().unwatchFolder(folder.path);
    // The open file leaves at once, before its row goes.
    if (const std::optional<QString> open = m_state.selectedFileId()) {
        for (const FileEntry& entry : m_state.cachedFileEntries()) {
            if (entry.id == *open && entry.folderPath == folder.path)
                closeIfOpen(entry.id);
        }
    }
    m_store.folderManager().unregisterFolder(folder.path);
    m_state.setItemExpanded(QStringLiteral("root:") + folder.path, false);
    // One write off the GUI thread, so a large folder is one change and one reload.
    ++m_running;
    runOffThread(
        this,
        [db = m_store.sharedDb(), path = folder.path] {
            try {
                return db->deleteFolderEntries(path);
            } catch (const std::exception&) {
                return QStringList{};
            }
        },
        [this](const QStringList& removed) {
            for (const QString& id : removed)
                closeIfOpen(id);
            m_state.refreshFileData();
            m_state.refreshDestinationTree();
            --m_running;
        });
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
    // The keys, on the row being renamed, wait for the row of the new name.
    m_state.setKeysRowId(QStringLiteral("dir:") + target);
    afterEditorIndexWrites([this, path, target, name, exists, registeredPath = folder->path] {
        moveFolder(path, target, name, exists, registeredPath);
    });
}

void FileOperations::moveFolder(const QString& path, const QString& target, const QString& name,
                                const QString& exists, const QString& registeredPath) {
    try {
        if (fsops::moveNoReplace(path, target) == fsops::Outcome::taken) {
            m_state.setKeysRowId(std::nullopt);
            toast(exists, false);
            return;
        }
    } catch (const std::exception& error) {
        m_state.setKeysRowId(std::nullopt);
        toast(QStringLiteral("Failed to rename folder: ") + describe(error), false);
        return;
    }

    // Every registered folder the renamed one lies in indexes files below it.
    QList<DatabaseManager::DirectoryRename> renames;
    for (const RegisteredFolder& registered : m_store.folderManager().folders()) {
        if (path.startsWith(registered.path + QLatin1Char('/')))
            renames.append({registered.path, path.mid(registered.path.size() + 1),
                            target.mid(registered.path.size() + 1)});
    }
    // The screen and the editor take the new paths in the same step as the
    // disk: a save in between would go to the old path and call the file
    // gone.
    m_state.updateCachedEntries(movedEntries(m_state.cachedFileEntries(), renames));
    struct IndexWrite {
        QList<FileEntry> moved;
        std::optional<QString> error;
    };
    // One write off the GUI thread, so a large folder is one change and one reload.
    ++m_running;
    runOffThread(
        this,
        [db = m_store.sharedDb(), renames] {
            IndexWrite result;
            try {
                result.moved = db->renameIndexedDirectory(renames);
            } catch (const std::exception& error) {
                result.error = describe(error);
            }
            return result;
        },
        [this, path, target, name, registeredPath](const IndexWrite& result) {
            m_state.updateCachedEntries(result.moved);
            m_state.setItemExpanded(QStringLiteral("dir:") + path, false);
            m_state.setItemExpanded(QStringLiteral("dir:") + target, true);
            if (m_store.fileWatcher()) {
                startReindex(Form::renamed, registeredPath);
            } else {
                m_state.refreshFileData();
                m_state.refreshDestinationTree();
            }
            if (result.error)
                toast(QStringLiteral("Folder renamed on disk but failed to update index: ") + *result.error,
                      false);
            else
                toast(QStringLiteral("Renamed to ") + name, true);
            --m_running;
        });
}

} // namespace vantle
