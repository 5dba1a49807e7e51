#pragma once

#include "model/FileEntry.h"
#include "model/Tag.h"
#include "vault/FileOutlineItem.h"
#include "vault/RegisteredFolder.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class FilesScreenState;

// The file and folder operations of the files screen: folders made, renamed,
// removed, trashed and indexed again; files renamed, moved, made, trashed,
// tagged and imported from a drop. Each one works on the disk, keeps the
// file index in step and tells the outcome in one store toast. No widgets;
// lives on the GUI thread.
//
// Nothing on disk is ever replaced: renames and moves refuse a taken name,
// new files and folders move on to the next free name. The open file's
// unsaved edits are written before anything moves, trashes or rewrites it.
class FileOperations : public QObject {
    Q_OBJECT
public:
    // What the operations need of the open file's editor. Each is optional.
    struct EditorHooks {
        // Writes the open file's unsaved edits at once.
        std::function<void()> flush;
        // Runs the work once the index writes of the editor's saves so far
        // have landed (at once when none runs); never waits.
        std::function<void(std::function<void()> work)> afterIndexWrites;
        // Forgets the open file without writing it (it left the index).
        std::function<void(const QString& fileId)> drop;
        // The open file was rewritten on disk by the program: show that text.
        std::function<void(const QString& fileId)> reload;
    };

    FileOperations(FilesScreenState& state, QObject* parent = nullptr);

    void setEditorHooks(EditorHooks hooks) { m_editor = std::move(hooks); }
    // Hands every operation to the screen's commands and row actions.
    void install();

    // ---- Folders ----
    void removeRootFromSidebar(const RegisteredFolder& folder);
    // Asks first; the folder and everything in it goes to the Trash.
    void trashRootFolder(const RegisteredFolder& folder);
    void trashRootFolderConfirmed(const RegisteredFolder& folder);
    void reindexRoot(const RegisteredFolder& folder);
    void createFolderInDirectory(const QString& directory);
    void renameFolder(const QString& path, const QString& typed);

    // ---- Files ----
    void beginRename(const FileOutlineItem& item);
    void cancelRename();
    void commitRename(const FileOutlineItem& item, const QString& typed);
    void renameFile(const FileEntry& entry, const QString& typed);
    void moveFile(const FileEntry& entry, const QString& directory);
    // The file is written at once; its index row, selection and toast
    // follow when the folder's indexing has come back.
    QCoro::Task<void> createUntitledFile(QString directory);
    void trashFile(const FileEntry& entry);
    void tagFiles(const Tag& tag, const QList<FileEntry>& files);
    void importFiles(const QList<QUrl>& urls, const QString& directory);

    // ---- The open file's tag row ----
    // Takes the tag off when the file has it (same id), else puts it on last.
    void toggleFileTag(const FileEntry& entry, const QList<Tag>& cachedTags, const Tag& tag);
    // Whether the file can take a tag now (it reads as text); a toast says
    // why not, and no tag is made for it.
    bool acceptsTags(const FileEntry& entry);
    void addFileTag(const FileEntry& entry, const Tag& tag);
    void removeFileTag(const FileEntry& entry, const Tag& tag);
    // Copies the file's tags from the database into its frontmatter; the
    // file's text, when that went through. The caller writes the open
    // file's edits first.
    std::optional<QString> rewriteFrontmatterTags(const FileEntry& entry);
    void applyTagRowChange(const QString& text, const FileEntry& entry);

    // Writes the open file's unsaved edits (before the share popover, say).
    void flushEditor() const;

    // ---- Naming ----
    // The relative path of `name` in `directory` of the folder at `folderPath`.
    static QString relativePath(const QString& name, const QString& directory, const QString& folderPath);
    // "Untitled.md", else "Untitled N.md" for the first N from 2 not in `names`.
    static QString untitledName(const QSet<QString>& names);
    // "New Folder", else "New Folder N" for the first N from 2 not in `names`.
    static QString newFolderName(const QSet<QString>& names);
    // The entry names of a directory; empty when it cannot be listed.
    static QSet<QString> directoryNames(const QString& directory);
    // The confirmation's title for trashing a registered folder.
    static QString trashFolderConfirmTitle(const QString& name);

    // Re-index tasks, and the folder index writes before them, still
    // running; for tests.
    int runningReindexes() const { return m_running; }

signals:
    // A re-index task has done its last step.
    void reindexFinished();
    // The share popover of this (now open) file is wanted.
    void shareRequested(const FileEntry& entry);
    // A new file was made and opened: what is typed next belongs in it.
    void fileCreated(const QString& fileId);

private:
    enum class Form { renamed, moved, imported };
    void startReindex(Form form, QString folder, QString source = {});
    // The toasts of a file rename or move, in the order they can come.
    struct RelocateTexts {
        QString exists;        // the name is taken there
        QString notRegistered; // the target lies in no registered folder
        QString failed;        // prefix of the disk error
        QString indexFailed;   // prefix of the index error
        QString done;
    };
    // Moves the file into `directory` as `name` without replacing anything,
    // then updates its index row and indexes the folder again.
    void relocateFile(const FileEntry& entry, const QString& directory, const QString& name, Form form,
                      const RelocateTexts& texts);
    QCoro::Task<void> reindex(Form form, QString folder, QString source);
    void tagFilesNow(const Tag& tag, const QList<FileEntry>& files);
    // The tag row's change in the index, then in the file's frontmatter.
    void changeFileTag(const FileEntry& entry, const Tag& tag, bool add);
    // The sidebar's removal of a folder: its watch, the open file and its
    // index rows.
    void removeRootEntries(const RegisteredFolder& folder);
    // The folder rename's move on disk and its one index write.
    void moveFolder(const QString& path, const QString& target, const QString& name, const QString& exists,
                    const QString& registeredPath);
    // Runs `work` once the index writes of the editor's saves (the flush's
    // too) have landed: one landing later would put back the path, row or
    // tags that `work` changes in the index. Nothing waits; `work` is
    // dropped if the operations go first.
    void afterEditorIndexWrites(std::function<void()> work);
    void closeIfOpen(const QString& fileId);
    bool isOpen(const QString& fileId) const;
    // The registered folder an item in `directory` belongs to: the file's
    // own one when the directory lies in it, else the first that holds it.
    std::optional<RegisteredFolder> folderFor(const QString& directory, const QString& ownFolder = {}) const;
    void toast(const QString& message, bool success) const;

    FilesScreenState& m_state;
    BoardStore& m_store;
    EditorHooks m_editor;
    int m_running = 0;
};

} // namespace vantle
