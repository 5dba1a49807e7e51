/*
 * Carries out renames, moves, creation, trashing and imports of single files. Renames and moves
 * differ in their checks and texts, then share relocateFile, which flushes the editor, waits for
 * its index writes, moves the file on disk, updates the index row and starts a re-index. Trashing
 * follows the same flush-and-wait order. Creation and import write to disk straight away and leave
 * it to folder indexing to make the rows. The disk goes first throughout, so a failed disk step
 * leaves the index as it was.
 */
#include "FileOperations.h"

#include "FileOperationPaths.h"
#include "FileSystemOps.h"
#include "FilesScreenState.h"

#include "model/DatabaseManager.h"
#include "model/FileNames.h"
#include "platform/SafeFileWriter.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "vault/FavoritesManager.h"
#include "vault/FileActions.h"
#include "vault/FileOutlineModel.h"
#include "vault/FolderManager.h"

#include <QPointer>

namespace vantle {

using namespace fileops;

// ---- Files ----

void FileOperations::beginRename(const FileOutlineItem& item) {
    m_state.setEditingOutlineItemId(item.id());
    m_state.applyOutlineState();
}

void FileOperations::cancelRename() {
    m_state.setEditingOutlineItemId(std::nullopt);
    m_state.applyOutlineState();
}

// Editing ends before the name is checked, so a refused name also closes the edit field. Other
// kinds of outline item are left alone.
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
    // A slash would make the joined path point into another directory, turning the rename into a
    // move.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        toast(QStringLiteral("Names can't contain '/'. Use Move to instead."), false);
        return;
    }
    if (isHiddenName(name)) {
        toast(hiddenNameMessage(), false);
        return;
    }
    const QString directory = parentOf(absolutePath(entry));
    relocateFile(entry, directory, name, Form::renamed,
                 {QStringLiteral("A file named ") + quoted(name) + QStringLiteral(" already exists here"),
                  QStringLiteral("File is not in a registered folder"), QStringLiteral("Failed to rename: "),
                  QStringLiteral("Renamed on disk but failed to update index: "),
                  QStringLiteral("Renamed to ") + name});
}

void FileOperations::moveFile(const FileEntry& entry, const QString& directory) {
    // Without this check the file would find its own name taken and report a conflict with itself.
    if (parentOf(absolutePath(entry)) == directory)
        return;
    const QString name = vaultpath::lastPathComponent(entry.relativePath);
    relocateFile(
        entry, directory, name, Form::moved,
        {QStringLiteral("A file named ") + quoted(name) +
             QStringLiteral(" already exists at the destination"),
         QStringLiteral("Destination is not in a registered folder"), QStringLiteral("Failed to move: "),
         QStringLiteral("Moved on disk but failed to update index: "), QStringLiteral("Moved ") + name});
}

void FileOperations::relocateFile(const FileEntry& entry, const QString& directory, const QString& name,
                                  Form form, const RelocateTexts& texts) {
    const QString oldPath = absolutePath(entry);
    const QString newPath = join(directory, name);
    // This early look refuses a taken name before the editor is flushed. The work below may run
    // later, so moveNoReplace decides again at the moment of the move.
    if (existsAt(newPath)) {
        toast(texts.exists, false);
        return;
    }
    const std::optional<RegisteredFolder> folder = folderFor(directory, entry.folderPath);
    if (!folder) {
        toast(texts.notRegistered, false);
        return;
    }
    // The flush comes before the wait, so that the index write it causes is among those waited
    // for.
    flushEditor();
    afterEditorIndexWrites([this, entry, oldPath, newPath, directory, name, form, texts, folder = *folder] {
        try {
            if (fsops::moveNoReplace(oldPath, newPath) == fsops::Outcome::taken) {
                toast(texts.exists, false);
                return;
            }
        } catch (const std::exception& error) {
            toast(texts.failed + describe(error), false);
            return;
        }
        // The copy keeps the id and changes only the location: a/n.md of /v moved to /v/b becomes
        // folder /v with relative path b/n.md.
        FileEntry relocated = entry;
        relocated.folderPath = folder.path;
        relocated.relativePath = relativePath(name, directory, folder.path);
        // The disk move stands even when the row update fails. The folder is then still indexed
        // again, but the cached entry is not touched and the success toast is left out.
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
        startReindex(form, folder.path, entry.folderPath);
        if (indexed)
            toast(texts.done, true);
    });
}

// `directory` is taken by value because the coroutine can outlive the caller's string.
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
            // If Untitled.md is taken, the name becomes "Untitled 2.md" and the text starts with
            // the heading "# Untitled 2".
            name = untitledName(names);
            QString title = name;
            title.chop(3); // ".md"
            const QByteArray text = (QStringLiteral("# ") + title + QStringLiteral("\n\n")).toUtf8();
            // A name taken meanwhile, or taken in another letter case, is skipped.
            if (SafeFileWriter::createNew(join(directory, name), text))
                break;
            // Adding the refused name makes untitledName move on; with an unchanged set it would
            // offer the same name forever.
            names.insert(name);
        }
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to create file: ") + describe(error), false);
        co_return;
    }

    const QPointer<FileOperations> self(this);
    if (FolderIndexing* watcher = m_store.fileWatcher()) {
        // The error is kept as text because the toast needs this object, which has to be checked
        // for after the await.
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
    // Indexing makes the row and its id, so the new file is found again by its relative path.
    // Without a row there is nothing to select, and the function ends with no toast or signal.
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
    // The entry enters the cache before it is selected and revealed. The signal comes last, so its
    // slots run with the file already selected.
    m_state.updateCachedEntries({*row});
    m_state.refreshFileData();
    m_state.selectFile(*row);
    m_state.revealInOutline(*row);
    toast(QStringLiteral("Created ") + name, true);
    emit fileCreated(row->id);
}

void FileOperations::trashFile(const FileEntry& entry) {
    if (isOpen(entry.id))
        flushEditor();
    afterEditorIndexWrites([this, entry] {
        try {
            moveToTrash(absolutePath(entry));
        } catch (const std::exception& error) {
            toast(QStringLiteral("Failed to move to Trash: ") + describe(error), false);
            return;
        }
        // The file is already in the Trash here, so a failed row deletion must not stop the editor
        // and favorites from letting go of it.
        try {
            m_store.db().deleteFileEntry(entry.id);
        } catch (const std::exception&) {
        }
        closeIfOpen(entry.id);
        // toggleFile works both ways; without the check it would make a favorite of a file that
        // wasn't one.
        if (m_store.favorites().isFavoriteFile(entry.id))
            m_store.favorites().toggleFile(entry.id);
        toast(QStringLiteral("Moved ") + vaultpath::lastPathComponent(entry.relativePath) +
                  QStringLiteral(" to Trash"),
              true);
    });
}

void FileOperations::importFiles(const QList<QUrl>& urls, const QString& directory) {
    const QList<QUrl> accepted = filterImportableURLs(urls);
    int imported = 0;
    for (const QUrl& url : accepted) {
        const QString name = url.fileName();
        // Splitting at the last dot puts the number before the extension: a.b.md becomes "a.b
        // 2.md", then "a.b 3.md".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = name.left(dot);
        const QString extension = name.mid(dot + 1);
        try {
            // The throw lands in this file's own catch, so one bad URL gets a toast and the rest
            // are still imported.
            if (!url.isLocalFile() || name.isEmpty() || name.contains(QChar(0)))
                throw Error(QStringLiteral("Not a local file"));
            QString candidate = name;
            int n = 1;
            for (;;) {
                // A name can be taken between the check and the copy, so any outcome but done also
                // moves on to the next number.
                if (!existsAt(join(directory, candidate)) &&
                    fsops::copyRegularFile(url.toLocalFile(), join(directory, candidate)) ==
                        fsops::Outcome::done)
                    break;
                candidate = base + QLatin1Char(' ') + QString::number(++n) + QLatin1Char('.') + extension;
            }
            ++imported;
        } catch (const std::exception& error) {
            toast(QStringLiteral("Failed to import ") + name + QStringLiteral(": ") + describe(error), false);
        }
    }
    if (imported > 0) {
        toast(imported == 1 ? QStringLiteral("Imported 1 file")
                            : QStringLiteral("Imported %1 files").arg(imported),
              true);
        // The folder is indexed once for the whole drop, not once per file.
        if (const std::optional<RegisteredFolder> folder = m_state.registeredFolder(directory))
            startReindex(Form::imported, folder->path);
    }
    // Only URLs the filter refused count as skipped. Of three dropped files with one refused and
    // one failing to copy, the toasts are the failure, "Imported 1 file" and "Skipped 1
    // unsupported file".
    const qsizetype skipped = urls.size() - accepted.size();
    if (skipped == 1)
        toast(QStringLiteral("Skipped 1 unsupported file"), false);
    else if (skipped > 1)
        toast(QStringLiteral("Skipped %1 unsupported files").arg(skipped), false);
}

} // namespace vantle
