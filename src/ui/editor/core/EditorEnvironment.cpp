#include "EditorEnvironment.h"

#include "KeptEditsNotice.h"

#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"
#include "vault/FolderManager.h"

namespace vantle {

std::optional<QString> EditorEnvironment::copyBase(const QString& path) const {
    const auto found = m_copyBases.constFind(path);
    return found == m_copyBases.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void EditorEnvironment::setCopyBase(const QString& path, const std::optional<QString>& base) {
    if (base)
        m_copyBases.insert(path, *base);
    else
        m_copyBases.remove(path);
}

std::optional<QString> BoardStoreEditorEnvironment::registeredFolder(const QString& path) const {
    for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
        if (path == folder.path || path.startsWith(folder.path + u'/'))
            return folder.path;
    }
    return std::nullopt;
}

void BoardStoreEditorEnvironment::markSelfWrite(const QString& filePath, const FileStamp& stamp) {
    markSelfWrite(m_store.fileWatcher(), filePath, stamp);
}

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

std::optional<QString> BoardStoreEditorEnvironment::copyBase(const QString& path) const {
    return KeptEditsNotice::copyBase(Defaults::standard(), path);
}

void BoardStoreEditorEnvironment::setCopyBase(const QString& path, const std::optional<QString>& base) {
    KeptEditsNotice::setCopyBase(Defaults::standard(), path, base);
}

} // namespace vantle
