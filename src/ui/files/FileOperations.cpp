#include "FileOperations.h"

#include "FileSystemOps.h"
#include "FilesScreenState.h"

#include "model/DatabaseManager.h"
#include "model/FileNames.h"
#include "platform/SafeFileWriter.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "store/FileWatcherIndexing.h"
#include "vault/DatabaseFileTagStore.h"
#include "vault/FavoritesManager.h"
#include "vault/FileActions.h"
#include "vault/FileOutlineModel.h"
#include "vault/FolderManager.h"
#include "vault/Frontmatter.h"
#include "vault/TextFile.h"
#include "vault/VaultPath.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace vantle {

namespace {

using ToastType = ToastMessage::ToastType;

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString join(const QString& directory, const QString& name) { return vaultpath::appendingPathComponent(directory, name); }

bool existsAt(const QString& path) {
    // A dangling symbolic link takes the name too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// A name the folder scan would hide, or one that is not a single name.
bool isHiddenName(const QString& name) { return name.startsWith(QLatin1Char('.')); }

const QString hiddenNameMessage = QStringLiteral("Names can't start with '.'. The file list hides such items.");

} // namespace

FileOperations::FileOperations(FilesScreenState& state, QObject* parent)
    : QObject(parent), m_state(state), m_store(state.store()) {}

void FileOperations::install() {
    FilesOperations& ops = m_state.operations();
    ops.trashFile = [this](const FileEntry& entry) { trashFile(entry); };
    ops.createFolderInDirectory = [this](const QString& directory) { createFolderInDirectory(directory); };
    ops.createUntitledFile = [this](const QString& directory) { createUntitledFile(directory); };
    ops.moveFile = [this](const FileEntry& entry, const QString& directory) { moveFile(entry, directory); };
    ops.importFiles = [this](const QList<QUrl>& urls, const QString& directory) { importFiles(urls, directory); };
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

bool FileOperations::isOpen(const QString& fileId) const { return m_state.selectedFileId() == fileId; }

void FileOperations::closeIfOpen(const QString& fileId) {
    if (!isOpen(fileId))
        return;
    if (m_editor.drop)
        m_editor.drop(fileId);
    m_state.closeOpenFile(fileId);
}

std::optional<RegisteredFolder> FileOperations::folderFor(const QString& directory, const QString& ownFolder) const {
    if (!ownFolder.isEmpty() && vaultpath::isAtOrBelow(directory, ownFolder)) {
        for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
            if (folder.path == ownFolder)
                return folder;
        }
    }
    return m_state.registeredFolder(directory);
}

QString FileOperations::relativePath(const QString& name, const QString& directory, const QString& folderPath) {
    if (directory == folderPath)
        return name;
    const QString prefix = folderPath + QLatin1Char('/');
    if (directory.startsWith(prefix) && directory.size() > prefix.size())
        return directory.mid(prefix.size()) + QLatin1Char('/') + name;
    return name;
}

QString FileOperations::untitledName(const QSet<QString>& names) { return BoardStore::untitledFileName(names); }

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
    if (!self)
        co_return;
    m_state.refreshFileData();
    if (form != Form::imported)
        m_state.refreshDestinationTree();
    if (form == Form::moved) {
        m_state.setItemExpanded(QStringLiteral("root:") + folder, true);
        m_state.applyOutlineState();
    }
    --m_running;
    emit reindexFinished();
}

void FileOperations::reindexRoot(const RegisteredFolder& folder) {
    if (m_store.fileWatcher())
        m_store.indexAddedFolder(folder.path);
}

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
        toast(hiddenNameMessage, false);
        return;
    }
    const QString exists = QStringLiteral("A folder named ") + quoted(name) + QStringLiteral(" already exists here");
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
        toast(QStringLiteral("Renamed on disk but failed to update index: ") + *indexError, false);
    else
        toast(QStringLiteral("Renamed to ") + name, true);
}

// ---- Files ----

void FileOperations::beginRename(const FileOutlineItem& item) {
    m_state.setEditingOutlineItemId(item.id());
    m_state.applyOutlineState();
}

void FileOperations::cancelRename() {
    m_state.setEditingOutlineItemId(std::nullopt);
    m_state.applyOutlineState();
}

void FileOperations::commitRename(const FileOutlineItem& item, const QString& typed) {
    m_state.setEditingOutlineItemId(std::nullopt);
    m_state.applyOutlineState();
    if (const auto* directory = item.as<FileOutlineItem::Directory>())
        renameFolder(directory->absolutePath, typed);
    else if (const auto* file = item.as<FileOutlineItem::File>())
        renameFile(file->entry, typed);
    else if (const auto* favorite = item.as<FileOutlineItem::FavoriteFile>())
        renameFile(favorite->entry, typed);
}

void FileOperations::renameFile(const FileEntry& entry, const QString& typed) {
    const QString oldName = vaultpath::lastPathComponent(entry.relativePath);
    const QString name = fileNameForRename(typed, oldName);
    if (name.isEmpty() || name == oldName)
        return;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        toast(QStringLiteral("Names can't contain '/'. Use Move to instead."), false);
        return;
    }
    if (isHiddenName(name)) {
        toast(hiddenNameMessage, false);
        return;
    }
    const QString directory = parentOf(absolutePath(entry));
    relocateFile(entry, directory, name, Form::renamed,
                 {QStringLiteral("A file named ") + quoted(name) + QStringLiteral(" already exists here"),
                  QStringLiteral("File is not in a registered folder"), QStringLiteral("Failed to rename: "),
                  QStringLiteral("Renamed on disk but failed to update index: "), QStringLiteral("Renamed to ") + name});
}

void FileOperations::moveFile(const FileEntry& entry, const QString& directory) {
    if (parentOf(absolutePath(entry)) == directory)
        return;
    const QString name = vaultpath::lastPathComponent(entry.relativePath);
    relocateFile(entry, directory, name, Form::moved,
                 {QStringLiteral("A file named ") + quoted(name) + QStringLiteral(" already exists at the destination"),
                  QStringLiteral("Destination is not in a registered folder"), QStringLiteral("Failed to move: "),
                  QStringLiteral("Moved on disk but failed to update index: "), QStringLiteral("Moved ") + name});
}

void FileOperations::relocateFile(const FileEntry& entry, const QString& directory, const QString& name, Form form,
                                  const RelocateTexts& texts) {
    const QString oldPath = absolutePath(entry);
    const QString newPath = join(directory, name);
    if (existsAt(newPath)) {
        toast(texts.exists, false);
        return;
    }
    const std::optional<RegisteredFolder> folder = folderFor(directory, entry.folderPath);
    if (!folder) {
        toast(texts.notRegistered, false);
        return;
    }
    flushEditor();
    try {
        if (fsops::moveNoReplace(oldPath, newPath) == fsops::Outcome::taken) {
            toast(texts.exists, false);
            return;
        }
    } catch (const std::exception& error) {
        toast(texts.failed + describe(error), false);
        return;
    }
    FileEntry relocated = entry;
    relocated.folderPath = folder->path;
    relocated.relativePath = relativePath(name, directory, folder->path);
    bool indexed = true;
    try {
        m_store.db().updateFileEntry(relocated);
    } catch (const std::exception& error) {
        indexed = false;
        toast(texts.indexFailed + describe(error), false);
    }
    if (indexed)
        m_state.updateCachedEntries({relocated});
    // The source folder is indexed again only after a move.
    startReindex(form, folder->path, entry.folderPath);
    if (indexed)
        toast(texts.done, true);
}

QCoro::Task<void> FileOperations::createUntitledFile(QString directory) {
    const std::optional<RegisteredFolder> folder = m_state.registeredFolder(directory);
    if (!folder) {
        toast(QStringLiteral("Destination is not in a registered folder"), false);
        co_return;
    }
    QSet<QString> names = directoryNames(directory);
    QString name;
    try {
        for (;;) {
            name = untitledName(names);
            QString title = name;
            title.chop(3); // ".md"
            const QByteArray text = (QStringLiteral("# ") + title + QStringLiteral("\n\n")).toUtf8();
            // A name taken meanwhile, or taken in another letter case, is skipped.
            if (SafeFileWriter::createNew(join(directory, name), text))
                break;
            names.insert(name);
        }
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to create file: ") + describe(error), false);
        co_return;
    }

    const QPointer<FileOperations> self(this);
    if (FolderIndexing* watcher = m_store.fileWatcher()) {
        std::optional<QString> failure;
        try {
            co_await watcher->indexFolderAsync(folder->path);
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        if (!self)
            co_return;
        if (failure) {
            toast(QStringLiteral("Failed to create file: ") + *failure, false);
            co_return;
        }
    }
    const QString wanted = relativePath(name, directory, folder->path);
    std::optional<FileEntry> row;
    try {
        for (const FileEntry& candidate : m_store.db().fetchFiles(folder->path)) {
            if (candidate.relativePath == wanted) {
                row = candidate;
                break;
            }
        }
    } catch (const std::exception&) {
        co_return;
    }
    if (!row)
        co_return;
    m_state.updateCachedEntries({*row});
    m_state.refreshFileData();
    m_state.selectFile(*row);
    m_state.revealInOutline(*row);
    toast(QStringLiteral("Created ") + name, true);
}

void FileOperations::trashFile(const FileEntry& entry) {
    if (isOpen(entry.id))
        flushEditor();
    try {
        moveToTrash(absolutePath(entry));
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to move to Trash: ") + describe(error), false);
        return;
    }
    try {
        m_store.db().deleteFileEntry(entry.id);
    } catch (const std::exception&) {
    }
    closeIfOpen(entry.id);
    if (m_store.favorites().isFavoriteFile(entry.id))
        m_store.favorites().toggleFile(entry.id);
    toast(QStringLiteral("Moved ") + vaultpath::lastPathComponent(entry.relativePath) + QStringLiteral(" to Trash"),
          true);
}

void FileOperations::tagFiles(const Tag& tag, const QList<FileEntry>& files) {
    if (files.isEmpty())
        return;
    // The tagging rewrites the files; typed text reaches the open one first.
    flushEditor();
    DatabaseFileTagStore tags(m_store.db());
    const AddTagResult result = addTag(tag, files, tags);
    if (const std::optional<QString> open = m_state.selectedFileId(); open && result.newTexts.contains(*open)) {
        if (m_editor.reload)
            m_editor.reload(*open);
    }
    m_state.refreshFileData();
    if (result.failedPaths.isEmpty()) {
        const qsizetype count = result.taggedIds.size();
        toast(QStringLiteral("Tagged %1 %2 with ").arg(count).arg(count == 1 ? QStringLiteral("file")
                                                                               : QStringLiteral("files")) +
                  tag.name,
              true);
    } else {
        toast(QStringLiteral("Couldn't tag %1 of %2 files").arg(result.failedPaths.size()).arg(files.size()), false);
    }
}

void FileOperations::importFiles(const QList<QUrl>& urls, const QString& directory) {
    const QList<QUrl> accepted = filterImportableURLs(urls);
    int imported = 0;
    for (const QUrl& url : accepted) {
        const QString name = url.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = name.left(dot);
        const QString extension = name.mid(dot + 1);
        try {
            if (!url.isLocalFile() || name.isEmpty() || name.contains(QChar(0)))
                throw Error(QStringLiteral("Not a local file"));
            QString candidate = name;
            int n = 1;
            for (;;) {
                if (!existsAt(join(directory, candidate)) &&
                    fsops::copyRegularFile(url.toLocalFile(), join(directory, candidate)) == fsops::Outcome::done)
                    break;
                candidate = base + QLatin1Char(' ') + QString::number(++n) + QLatin1Char('.') + extension;
            }
            ++imported;
        } catch (const std::exception& error) {
            toast(QStringLiteral("Failed to import ") + name + QStringLiteral(": ") + describe(error), false);
        }
    }
    if (imported > 0) {
        toast(imported == 1 ? QStringLiteral("Imported 1 file") : QStringLiteral("Imported %1 files").arg(imported),
              true);
        if (const std::optional<RegisteredFolder> folder = m_state.registeredFolder(directory))
            startReindex(Form::imported, folder->path);
    }
    const qsizetype skipped = urls.size() - accepted.size();
    if (skipped == 1)
        toast(QStringLiteral("Skipped 1 unsupported file"), false);
    else if (skipped > 1)
        toast(QStringLiteral("Skipped %1 unsupported files").arg(skipped), false);
}

// ---- Tag row ----

void FileOperations::toggleFileTag(const FileEntry& entry, const QList<Tag>& cachedTags, const Tag& tag) {
    const bool has =
        std::any_of(cachedTags.cbegin(), cachedTags.cend(), [&tag](const Tag& cached) { return cached.id == tag.id; });
    if (has)
        removeFileTag(entry, tag);
    else
        addFileTag(entry, tag);
}

void FileOperations::addFileTag(const FileEntry& entry, const Tag& tag) {
    try {
        m_store.db().addFileTag(entry.id, tag.id);
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to add tag: ") + describe(error), false);
        return;
    }
    if (const std::optional<QString> text = rewriteFrontmatterTags(entry))
        applyTagRowChange(*text, entry);
}

void FileOperations::removeFileTag(const FileEntry& entry, const Tag& tag) {
    try {
        m_store.db().removeFileTag(entry.id, tag.id);
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to remove tag: ") + describe(error), false);
        return;
    }
    if (const std::optional<QString> text = rewriteFrontmatterTags(entry))
        applyTagRowChange(*text, entry);
}

std::optional<QString> FileOperations::rewriteFrontmatterTags(const FileEntry& entry) {
    QStringList names;
    try {
        for (const Tag& tag : m_store.db().fetchTags(entry.id))
            names.append(tag.name);
    } catch (const std::exception&) {
        // Without the list the file's own tags stay as they are.
        return std::nullopt;
    }
    if (isOpen(entry.id))
        flushEditor(); // typed text is part of what gets rewritten
    const QString path = absolutePath(entry);
    QString text;
    try {
        text = textfile::read(path);
    } catch (const std::exception&) {
        // A missing or non-UTF-8 file is left alone; the database change stands.
        return std::nullopt;
    }
    const QString updated = updatingFrontmatterTags(names, text);
    if (updated != text) {
        try {
            textfile::replace(path, updated);
        } catch (const std::exception& error) {
            toast(QStringLiteral("Failed to update frontmatter: ") + describe(error), false);
            return std::nullopt;
        }
    }
    return updated;
}

void FileOperations::applyTagRowChange(const QString&, const FileEntry& entry) {
    if (isOpen(entry.id) && m_editor.reload)
        m_editor.reload(entry.id);
    m_state.refreshFileData();
}

} // namespace vantle
