/*
 * Connects the screen's file and folder commands to their implementations and holds the steps they
 * share. An operation that changes existing items typically flushes the editor, queues its disk
 * and index work behind the editor's pending index writes, then starts a re-index that refreshes
 * the screen. The naming helpers are static and work from their arguments or a directory listing.
 * The screen state and the store are held by reference, so both must outlive this object.
 */
#include "FileOperations.h"

#include "FilesScreenState.h"

#include "store/BoardStore.h"
#include "vault/FolderManager.h"
#include "vault/VaultPath.h"

#include <QDir>
#include <QPointer>

namespace vantle {

namespace {

using ToastType = ToastMessage::ToastType;

} // namespace

FileOperations::FileOperations(FilesScreenState& state, QObject* parent)
    : QObject(parent), m_state(state), m_store(state.store()) {}

// The lambdas capture the bare `this`, so the command table must not be called once this object is
// gone.
void FileOperations::install() {
    FilesOperations& ops = m_state.operations();
    ops.trashFile = [this](const FileEntry& entry) { trashFile(entry); };
    ops.createFolderInDirectory = [this](const QString& directory) { createFolderInDirectory(directory); };
    ops.createUntitledFile = [this](const QString& directory) { createUntitledFile(directory); };
    ops.moveFile = [this](const FileEntry& entry, const QString& directory) { moveFile(entry, directory); };
    ops.importFiles = [this](const QList<QUrl>& urls, const QString& directory) {
        importFiles(urls, directory);
    };
    ops.commitRename = [this](const FileOutlineItem& item, const QString& name) { commitRename(item, name); };
    ops.removeRootFromSidebar = [this](const RegisteredFolder& folder) { removeRootFromSidebar(folder); };
    ops.trashRootFolder = [this](const RegisteredFolder& folder) { trashRootFolder(folder); };
    ops.shareFile = [this](const FileEntry& entry) { emit shareRequested(entry); };
    ops.tagFiles = [this](const Tag& tag, const QList<FileEntry>& files) { tagFiles(tag, files); };
}

// ---- Helpers ----

void FileOperations::toast(const QString& message, bool success) const {
    m_store.showToast(message, success ? ToastType::success : ToastType::error);
}

void FileOperations::flushEditor() const {
    if (m_editor.flush)
        m_editor.flush();
}

// Without the hook, `work` runs before this returns; with it, `work` may run after the caller has
// returned. Closures passed here must therefore own copies of what they use.
void FileOperations::afterEditorIndexWrites(std::function<void()> work) {
    if (!m_editor.afterIndexWrites) {
        work();
        return;
    }
    const QPointer<FileOperations> self(this);
    m_editor.afterIndexWrites([self, work = std::move(work)] {
        if (self)
            work();
    });
}

bool FileOperations::isOpen(const QString& fileId) const {
    return m_state.selectedFileId() == fileId;
}

void FileOperations::closeIfOpen(const QString& fileId) {
    if (!isOpen(fileId))
        return;
    if (m_editor.drop)
        m_editor.drop(fileId);
    m_state.closeOpenFile(fileId);
}

// With both /v and /v/sub registered, a file of /v moved into /v/sub/x stays with /v, because its
// own folder still holds the target. If that folder is no longer registered, the general lookup
// decides.
std::optional<RegisteredFolder> FileOperations::folderFor(const QString& directory,
                                                          const QString& ownFolder) const {
    if (!ownFolder.isEmpty() && vaultpath::isAtOrBelow(directory, ownFolder)) {
        for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
            if (folder.path == ownFolder)
                return folder;
        }
    }
    return m_state.registeredFolder(directory);
}

// For n.md in /v/a/b under /v the result is a/b/n.md. The slash in the prefix keeps /vx from
// counting as below /v. A directory outside the folder yields the bare name, so pass a folder that
// holds it.
QString FileOperations::relativePath(const QString& name, const QString& directory,
                                     const QString& folderPath) {
    if (directory == folderPath)
        return name;
    const QString prefix = folderPath + QLatin1Char('/');
    if (directory.startsWith(prefix) && directory.size() > prefix.size())
        return directory.mid(prefix.size()) + QLatin1Char('/') + name;
    return name;
}

QString FileOperations::untitledName(const QSet<QString>& names) {
    return BoardStore::untitledFileName(names);
}

QString FileOperations::newFolderName(const QSet<QString>& names) {
    QString name = QStringLiteral("New Folder");
    for (int n = 2; names.contains(name); ++n)
        name = QStringLiteral("New Folder %1").arg(n);
    return name;
}

QSet<QString> FileOperations::directoryNames(const QString& directory) {
    const QStringList entries =
        QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(entries.cbegin(), entries.cend());
}

QString FileOperations::trashFolderConfirmTitle(const QString& name) {
    return QStringLiteral("Move \u201C") + name + QStringLiteral("\u201D to Trash?");
}

// ---- Re-index tasks ----

void FileOperations::startReindex(Form form, QString folder, QString source) {
    // Without a file watcher nothing runs: no screen refresh and no reindexFinished.
    if (!m_store.fileWatcher())
        return;
    ++m_running;
    reindex(form, std::move(folder), std::move(source));
}

QCoro::Task<void> FileOperations::reindex(Form form, QString folder, QString source) {
    const QPointer<FileOperations> self(this);
    BoardStore* store = &m_store;
    // Errors of the index are dropped; the screen shows what the index holds.
    co_await store->indexAddedFolder(folder);
    if (form == Form::moved && source != folder && self)
        co_await store->indexAddedFolder(source);
    // The object may have been destroyed during an await, and m_state is reached through it.
    if (!self)
        co_return;
    m_state.refreshFileData();
    // An import only adds files to an existing directory, so the folder tree stays as it is.
    if (form != Form::imported)
        m_state.refreshDestinationTree();
    if (form == Form::moved) {
        m_state.setItemExpanded(QStringLiteral("root:") + folder, true);
        m_state.applyOutlineState();
    }
    // The count drops before the signal, so a slot reading runningReindexes() no longer counts
    // this task.
    --m_running;
    emit reindexFinished();
}

void FileOperations::reindexRoot(const RegisteredFolder& folder) {
    if (m_store.fileWatcher())
        m_store.indexAddedFolder(folder.path);
}

} // namespace vantle
