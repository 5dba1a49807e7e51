/*
 * Links the editor's buffer to the rest of the program. The base class holds its record of kept
 * copies in memory, for as long as the object lives. The store-backed class puts that record in
 * the Defaults and passes folder lookups, self-write marks, toasts and database requests to the
 * BoardStore, which it holds by reference and which must therefore outlive it.
 */
#include "EditorEnvironment.h"

#include "KeptEditsNotice.h"

#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"
#include "vault/FolderManager.h"

namespace vantle {

std::optional<KeptCopy> EditorEnvironment::keptCopy(const QString& path) const {
    const auto found = m_keptCopyRecord.constFind(path);
    return found == m_keptCopyRecord.constEnd() ? std::nullopt : std::optional<KeptCopy>(*found);
}

void EditorEnvironment::recordKeptCopy(const QString& path, const std::optional<KeptCopy>& copy) {
    if (copy)
        m_keptCopyRecord.insert(path, *copy);
    else
        m_keptCopyRecord.remove(path);
}

std::optional<QString> BoardStoreEditorEnvironment::registeredFolder(const QString& path) const {
    for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
        // The added slash keeps siblings apart: "/notes" covers "/notes/a.md" but not
        // "/notes-old/a.md". With nested folders, the first match in the manager's order wins.
        if (path == folder.path || path.startsWith(folder.path + u'/'))
            return folder.path;
    }
    return std::nullopt;
}

void BoardStoreEditorEnvironment::markSelfWrite(const QString& filePath, const FileStamp& stamp) {
    markSelfWrite(m_store.fileWatcher(), filePath, stamp);
}

// A null `indexing`, or one of another kind, makes the cast yield null, and the mark is skipped.
void BoardStoreEditorEnvironment::markSelfWrite(FolderIndexing* indexing, const QString& filePath,
                                               const FileStamp& stamp) {
    // The watcher holds its lock for just this one entry.
    if (auto* watcher = dynamic_cast<FileWatcherIndexing*>(indexing))
        watcher->watcher().recordSelfWrite(filePath, stamp);
}

void BoardStoreEditorEnvironment::showToast(const QString& message, ToastMessage::ToastType type) {
    m_store.showToast(message, type);
}

std::shared_ptr<DatabaseManager> BoardStoreEditorEnvironment::database() const { return m_store.sharedDb(); }

void BoardStoreEditorEnvironment::rememberKeptCopy(const QString& path) {
    KeptEditsNotice::remember(Defaults::standard(), {path});
}

void BoardStoreEditorEnvironment::forgetKeptCopy(const QString& path) {
    KeptEditsNotice::forget(Defaults::standard(), path);
}

// This, keptCopyRecord() and recordKeptCopy() must stay overridden together; otherwise some calls
// would use the Defaults and others the base class's hash.
std::optional<KeptCopy> BoardStoreEditorEnvironment::keptCopy(const QString& path) const {
    return KeptCopyRecord::entry(Defaults::standard(), path);
}

QHash<QString, KeptCopy> BoardStoreEditorEnvironment::keptCopyRecord() const {
    return KeptCopyRecord::read(Defaults::standard());
}

void BoardStoreEditorEnvironment::recordKeptCopy(const QString& path, const std::optional<KeptCopy>& copy) {
    KeptCopyRecord::set(Defaults::standard(), path, copy);
}

} // namespace vantle
