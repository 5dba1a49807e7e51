#pragma once

#include "EditorFile.h"
#include "EditorScheduler.h"
#include "NoteSaveQueue.h"
#include "MarkdownEditorBuffer.h"
#include "MarkdownFormatting.h"
#include "OpenText.h"

#include "model/FileEntry.h"
#include "vault/KeptCopyRecord.h"
#include "vault/UnsavedCopy.h"

#include <QFutureWatcher>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class EditorEnvironment;

// The open markdown file of a files screen: its text in the buffer, the
// hand-over to the editor view by revision, the read off the GUI thread, the
// autosave one second after the last change (and at least every three seconds
// of steady typing), the re-index of title and tags, and the formatting
// commands. Widget-free; the editor pane shows it.
//
// Typed text that cannot be written (a failing write, another program's
// change, the file gone) is held and offered while the file is on show. A
// copy of it stands beside its file from the moment it is held, kept up to
// date within a second of each change, so a crash loses none of it; the
// copy goes once the words are in the file or dropped by the user's choice,
// and stays, as the set-aside text, when the file is left. One copy per
// note: held words go into a copy of its words never brought back, above
// them, and that copy holds the earlier words alone again afterwards.
//
// The jobs live in files of their own: MarkdownEditorSessionIndex.cpp (the
// file index, renames seen from outside), ...Load.cpp, ...Save.cpp (saves and
// retries), ...Held.cpp (conflicts, held text, setting it aside),
// ...Reindex.cpp (the index writes and their order), ...Kept.cpp (copies
// set aside earlier), ...Commands.cpp.
class MarkdownEditorSession : public QObject {
    Q_OBJECT
public:
    using Range = MarkdownStyler::Range;

    static constexpr int autosaveDelayMs = 1000;
    // Steady typing never puts the write off longer than this.
    static constexpr int autosaveCapMs = 3000;
    static constexpr int retryDelayMs = 5000;

    // Whether a save waits for its write: the program's end does, to know
    // the words are in the file before it goes, and so do the rare steps
    // that must read what was written (leaving or restoring held text).
    // Typing never does.
    enum class SaveWait : quint8 { queued, untilWritten };

    // The notice shown above the text, if any.
    // changedOnDisk and removedFromDisk hold the user's edits until they
    // choose: keepMyChanges, or reloadFromDisk (which drops them).
    // saveFailed holds them while the write is tried again. keptCopy tells
    // of copies of this file's unsaved words set aside earlier.
    enum class Notice : quint8 { none, readOnly, changedOnDisk, removedFromDisk, saveFailed, keptCopy };

    MarkdownEditorSession(EditorEnvironment& environment, EditorScheduler& scheduler,
                          QObject* parent = nullptr);
    ~MarkdownEditorSession() override;

    // ---- The file index, as the files screen holds it ----

    // A new index also looks at the open file on disk: another program's
    // change is shown at once when nothing is unsaved, and held against the
    // edits otherwise; a file gone from the index keeps unsaved edits open.
    void setFileIndex(const QHash<QString, FileEntry>& entries,
                      const QHash<QString, QStringList>& tagNamesByFileId);
    // Reads the index from the environment's database away from the GUI
    // thread (for a window without a files screen around it); announces it
    // with fileIndexLoaded.
    void loadFileIndexFromDatabase();
    const QHash<QString, FileEntry>& cachedFileEntries() const { return m_entries; }

    // ---- Opening ----

    // Leaves the previous file (see closeFile), then shows the new file: its
    // cached text at once, else empty and read-only until its text arrives;
    // either way its text is read from disk.
    void selectFile(const FileEntry& entry);
    // The same for an id of the file index; false when the index lacks it.
    bool selectFileById(const QString& fileId);
    // The file about to open, known by its id before its index row (at
    // start, the note open last time): shown loading until it opens, so
    // the keys typed meanwhile wait for its text. Nothing while a file is
    // open; closeFile forgets it.
    void expectFile(const QString& fileId);
    std::optional<QString> expectedFileId() const { return m_expectedFileId; }
    // The open file could not be read, or its permissions kept it from
    // being edited: it is read again (from its present path), read-only
    // until the text arrives.
    void readAgainIfUnreadable();
    // Leaves the open file: unsaved text is written when it can be, else set
    // aside beside the file with a toast saying where; then forgets it.
    void closeFile();
    // Writes pending edits of the open file at once, when its path is known
    // and nothing stands against the write; queued, unless told to wait.
    void flush(SaveWait wait = SaveWait::queued);
    // Runs `then` once every write of the saves and every index write after
    // them has landed, also those of saves made while it waits; at once when
    // none runs. A re-index
    // writes the whole row with the path it was given, so a rename or move
    // writes its new path from here, and no save's write lands after it.
    // Nothing waits; a `then` still waiting when the session goes is dropped.
    void afterIndexWrites(std::function<void()> then);

    // ---- State the editor view reads ----

    const MarkdownEditorBuffer& buffer() const { return m_buffer; }
    MarkdownEditorBuffer& buffer() { return m_buffer; }
    const QString& content() const { return m_buffer.content; }
    std::optional<FileEntry> openEntry() const { return m_open; }
    std::optional<QString> selectedFileId() const;
    // What the editor view shows: the open file, else the one expected.
    QString documentId() const;
    quint64 editorRevision() const { return m_revision; }
    // Whether the latest revision came from a command the user can undo.
    bool isUndoableRevision() const { return m_revision == m_lastEditRevision && m_revision != 0; }
    bool isEditorDirty() const { return m_text.isUnsaved(); }
    const OpenText& openText() const { return m_text; }
    bool isApplyingEditorContent() const { return m_applying; }
    std::optional<QString> loadingFileId() const { return m_loadingFileId; }
    bool isLoading() const;
    // The open file takes edits: loaded and readable. Text held against
    // another program's change takes keys too; it stays held.
    bool isEditable() const;
    Range editorSelection() const { return m_selection; }
    Notice notice() const { return m_notice; }
    // The open file has left the index while holding unsaved edits; it stays
    // open so the edits can be kept or dropped.
    std::optional<FileEntry> removedOpenFile() const;
    // The open file's edits wait for the user or for a retry, not for the
    // autosave.
    bool hasHeldEdits() const { return m_open && m_text.isHeld(); }
    bool isSaveHeld() const { return hasHeldEdits(); }
    QString noticeText() const { return m_noticeText; }
    // Where the held text's copy stands, while it is held.
    std::optional<QString> heldCopyPath() const;
    // The program's copies of the open note's unsaved words set aside
    // earlier, and of its own text set aside by Restore Edits.
    const QStringList& keptCopies() const { return m_keptCopies; }
    const QStringList& setAsideTexts() const { return m_setAsideTexts; }
    // The notice offers Restore Edits: words of the person's are kept.
    bool offersRestore() const;

    // ---- From the editor view ----

    void setEditorSelection(Range range);
    void handleEditorTextChange(const QString& text);

    // ---- Saving ----

    // Restarts the one-second autosave of `text`.
    void scheduleSave(const FileEntry& entry, const QString& text);
    // Writes at once when there are unsaved edits.
    void saveNow();
    // Puts a text into the editor without marking the file edited.
    void applyEditorContent(const QString& text);
    // After a change on disk: write the edits over it, or drop them and
    // show the disk's text.
    void keepMyChanges();
    void reloadFromDisk();
    // Puts the newest words of the open note's first kept copy back in
    // place of its text, as an edit due for its save (what was typed is
    // saved first). The copy stays the note's one copy, written over while
    // the words are held again, and goes once they are saved into the note
    // (words set aside before them stay in it). When the note holds other
    // words than those they were typed on, its text as it stands is set
    // aside first, in a copy of its own that the toast names and that is
    // never offered back as the person's words; when that copy cannot be
    // written, nothing is restored. A copy someone else changed since the
    // program wrote it is theirs: left as it is.
    void restoreKeptCopy();
    // The program itself rewrote the open file (its tags): shown at once,
    // or, with unsaved edits, the new tags go into the edits, which wait for
    // the user's choice.
    void takeProgramRewrite();
    // At quit: the open file's unsaved text is written when it can be, else
    // next to its file under a name not taken ("name (unsaved).md"), at the
    // top of its registered folder when its own folder takes none; the
    // paths set aside.
    QStringList keepHeldEditsAside();
    // The window showing the text closed while the program runs on: no
    // text may wait out of sight. Unsaved text is written when it can be,
    // else set aside beside its file, and the file then shows what its disk
    // holds (a file gone closes). No toast, as nobody would see it: the path
    // set aside is returned, to be told when the window shows again.
    std::optional<QString> leaveClosedView();

    // ---- Formatting commands ----

    void applyEdit(Range range, const QString& replacement);
    void applyBold() { wrap(MarkdownFormatting::Wrap::bold); }
    void applyItalic() { wrap(MarkdownFormatting::Wrap::italic); }
    void applyInlineCode() { wrap(MarkdownFormatting::Wrap::inlineCode); }
    void applyLink() { wrap(MarkdownFormatting::Wrap::link); }
    void applyCodeBlock() { wrap(MarkdownFormatting::Wrap::codeBlock); }
    void applyLinePrefix(const QString& prefix, const QString& placeholder);
    void applyHeading(int level);
    void applyBulletList();
    void applyNumberedList();
    void applyTask();
    void applyQuote();

    // The path of an indexed file.
    static QString pathOf(const FileEntry& entry);
    // A digest of a note's text, to know later whether it is the same: what
    // a copy's words were typed on is kept as one.
    static QString digestOf(const QString& text);

    // Writes go to a thread of their own, in order, and their outcome comes
    // back as an event; without it (tests that step time themselves) a
    // write is done when the save returns.
    void setSavesInBackground(bool background);
    // A write queued has not come back yet.
    bool isWriting() const { return !m_pendingSaves.isEmpty(); }

    // Replaces the disk write (EditorFile::write) in tests.
    using Writer = NoteSaveQueue::Writer;
    void setWriterForTesting(Writer writer);
    // Replaces the write of a new copy (unsavedcopy::writeBeside) in tests.
    using CopyWriter = std::function<QString(const QString& near, const QByteArray& bytes, mode_t mode)>;
    void setCopyWriterForTesting(CopyWriter writer) { m_copyWriter = std::move(writer); }

signals:
    // Text, revision, selection or editability changed.
    void editorChanged();
    void dirtyChanged(bool dirty);
    void noticeChanged();
    // A write of the file's text finished.
    void saved(const QString& fileId);
    // The index row and tags of the file were written.
    void reindexed(const QString& fileId);
    void fileIndexLoaded();
    // A file read finished and was applied (or found stale).
    void loadFinished(const QString& fileId);
    // removedOpenFile changed.
    void removedOpenFileChanged();
    // The session closed the open file itself: it had left the index, and
    // its held edits were dropped.
    void openFileClosed(const QString& fileId);
    // The open file had left the index and its edits were written back to
    // its path: it stays open until the folder, indexed again, lists it.
    void removedFileWrittenBack(const FileEntry& entry);
    // The written-back file came back in the index under a new row; the
    // session shows it under that row now.
    void openFileReindexed(const FileEntry& entry);

private:
    struct HeldCopy;
    bool canRunCommand() const;
    void wrap(MarkdownFormatting::Wrap kind);
    void runEdit(const MarkdownFormatting::Edit& edit);
    // Every change of the open text's state goes through here, so the
    // unsaved mark follows it.
    void changeText(const std::function<void(OpenText&)>& change);
    // Typed text or a command's edit, into the buffer and towards the disk.
    void takeEdit();
    // What leaving the open file does with its text; the path set aside, if
    // any. `tell` puts up the toast. A write left queued sets its text aside
    // itself should it fail.
    std::optional<QString> leaveOpenText(bool tell, SaveWait wait);
    // The open file can be written: read and not in conflict.
    bool isWritable() const;
    std::optional<QString> setAsideOpenText(bool tell);
    // The open text in a copy beside its file: the copy made for it, while
    // that is as written, else a new one (at the top of its registered
    // folder when its own folder takes none). Its path; nothing when no
    // copy could be written.
    std::optional<QString> writeCopyOfOpenText();
    // Held text on disk now, in its copy (when it changed since).
    void keepHeldCopy();
    void scheduleHeldCopy();
    // The copy at `path`, as it stands, becomes the held text's copy and
    // keeps what it holds below the held words; false when it cannot be read.
    bool takeOverCopy(const QString& path);
    // The held text's copy is no longer needed: the words are in the file
    // (then the copy, ours and as written, is removed), or the user dropped
    // them (then it goes to the Trash). A copy that holds other words too
    // keeps them, and is offered again; one someone else changed is theirs,
    // left as it is.
    void dropHeldCopy(bool wordsDropped);
    // The copy holds its earlier words alone again, dated as they were.
    void putBackEarlierWords(const HeldCopy& copy, bool wordsDropped);
    // The copy at `path` when it is the program's own as it wrote it; what
    // it holds and its stamp as read.
    struct OurCopy {
        QByteArray bytes;
        KeptCopy record;
        EditorFile::Stamp stamp;
    };
    std::optional<OurCopy> readOurCopy(const QString& path) const;
    // `bytes`, about to be written over the open note's copy at `path`, on
    // record as written (what it holds until then still counts).
    // A copy no longer the program's to offer or write (someone else's now,
    // gone, or spent): off the record and off the list.
    void disownCopy(const QString& path);
    void recordCopy(const QString& path, const QByteArray& bytes, KeptCopy::Holds holds,
                    const std::optional<QString>& base);
    // The notice of held text, with where its copy is.
    void showHeldNotice();
    // The notice of the open note's kept copies, after its write
    // protection when it has one.
    void showKeptCopies();
    // The open note holds other words than those the copy's words were
    // typed on (another program's change, keys typed since), so Restore
    // sets them aside; so too when that is not known.
    bool changedSince(const QString& copy) const;
    // What held words of the note `fileId` are typed on: its text as last
    // read or written, when known.
    std::optional<QString> baseOf(const QString& fileId) const;
    // Tells where set-aside edits of the note at `notePath` went: the copy
    // `written`, or nowhere.
    void tellSetAside(const std::optional<QString>& written, const QString& notePath);
    // `bytes` in a new copy beside the note at `path` (or the open note),
    // else at the top of its registered folder, else in the home folder,
    // with the note's mode, on record as holding `holds`; its path, or
    // nothing when none could be written.
    std::optional<QString> writeBesideNote(const QString& path, const QByteArray& bytes, KeptCopy::Holds holds,
                                           const std::optional<QString>& base);
    std::optional<QString> writeBesideOpenNote(const QByteArray& bytes, KeptCopy::Holds holds,
                                               const std::optional<QString>& base);
    // The notice's words for the copies of both kinds.
    QString keptCopiesText() const;
    // The copies of the person's words the notice offers.
    QStringList offeredCopies() const;
    // A new index without the open file: another program renamed it when
    // a new row names the very file; it stays open under that row.
    bool followOutsideRename(const QHash<QString, FileEntry>& before);
    void setNotice(Notice notice, const QString& text);
    static QString textOf(Notice notice);
    static QString saveFailureText(const QString& reason);
    static QString writeProtectedText();
    void setLoadingFile(const std::optional<QString>& fileId);
    void cancelSave();
    void startLoad(const FileEntry& entry);
    // The open file's disk stamp against the one last read or written.
    void noticeDiskChange();
    // `drops`: what each choice of the notice drops, where known.
    void holdOpenEdits(Notice notice, const QString& drops = {});
    // Another program changed the open file under unsaved edits, both from
    // `base`: when they changed different parts of the note (its
    // frontmatter, its body), both are kept without a question and the
    // merged text is due for its save. Otherwise false, with what each
    // choice would drop in `drops`.
    bool mergeOutsideChange(const QString& base, const EditorFile::ReadResult& disk, QString& drops);
    // The same against the disk now, from the text last read or written;
    // what it read of the disk in `read`, when it read it.
    bool mergeOutsideChangeOnDisk(QString& drops, std::optional<EditorFile::ReadResult>* read = nullptr);
    // The notice of a conflict, with what each choice drops.
    QString conflictText(Notice notice) const;
    void setRemoved(bool removed);
    // The open file, written back after it left the index, under the row
    // the index now has for its path.
    void adoptReindexedFile(const FileEntry& entry);
    // The entry of the index for the id, else the given one.
    FileEntry currentEntry(const FileEntry& entry) const { return m_entries.value(entry.id, entry); }
    void applyLoadedText(const EditorFile::ReadResult& result, const QString& fileId, quint64 generation);
    // A write queued and not come back yet.
    struct PendingSave {
        FileEntry entry;
        QString path;
        QString text;
        NoteText written;
        // The user wrote a file gone from the index back: told once written.
        bool writesBack = false;
    };
    // The write with its checks; whether the text reached the disk, or,
    // queued, whether it was queued.
    bool performSave(const FileEntry& entry, const QString& text, SaveWait wait = SaveWait::queued,
                     bool writesBack = false);
    // The open note's file is not what its text was last read or written
    // as (`now`): both changes kept when they can be, else the edits held
    // and offered. Whether the text reached the disk.
    bool saveMetOutsideChange(const EditorFile::Stamp& now, SaveWait wait);
    // Takes the outcomes of finished writes, in order; the outcome of
    // `ticket` among them.
    std::optional<NoteSaveQueue::Outcome::Kind> takeFinishedSaves(quint64 ticket = 0);
    void finishSave(const NoteSaveQueue::Outcome& outcome);
    void savedToDisk(const PendingSave& save, const EditorFile::Stamp& stamp, bool last);
    void saveFailed(const QString& reason);
    // The words of a note left before its write failed: beside it, told.
    void setAsideLeftText(const PendingSave& save);
    void scheduleRetry();
    void retryFailedSave();
    void reindexAfterSave(const FileEntry& entry, const QString& text);
    // Runs the work of afterIndexWrites whose writes have all landed.
    void runLandedIndexWrites();

    EditorEnvironment& m_env;
    EditorScheduler& m_scheduler;
    MarkdownEditorBuffer m_buffer;
    QHash<QString, FileEntry> m_entries;
    QHash<QString, QStringList> m_tagNames;

    std::optional<FileEntry> m_open;
    quint64 m_revision = 0;
    quint64 m_lastEditRevision = 0;
    OpenText m_text;
    bool m_applying = false;
    Range m_selection;
    std::optional<QString> m_loadingFileId;
    std::optional<QString> m_expectedFileId;
    Notice m_notice = Notice::none;
    QString m_noticeText;

    std::optional<EditorScheduler::Token> m_saveToken;
    std::optional<EditorScheduler::Token> m_capToken;
    std::optional<EditorScheduler::Token> m_retryToken;
    std::optional<EditorScheduler::Token> m_copyToken;
    struct HeldCopy {
        QString path;
        EditorFile::Stamp stamp; // as written: another program's change makes it theirs
        // What the copy held before it took these words (words never
        // brought back, or another program's change): kept below them, and
        // alone in it again once these are saved or dropped.
        struct Earlier {
            QByteArray bytes;
            qint64 modifiedNanoseconds = 0;
            std::optional<QString> base; // what they were typed on, when known
        };
        std::optional<Earlier> earlier;
    };
    std::optional<HeldCopy> m_heldCopy;
    QStringList m_keptCopies;
    QStringList m_setAsideTexts;
    // Keys or commands changed the note since it opened.
    bool m_editedSinceOpen = false;
    // The held text changed since its copy was written.
    bool m_copyBehind = false;
    QString m_saveFailure;
    QString m_conflictDrops;
    quint64 m_loadGeneration = 0;
    // Running re-indexes, and the work that waits for all of them.
    QSet<QFutureWatcher<void>*> m_reindexing;
    QList<std::function<void()>> m_afterIndexWrites;

    // What the program last read or wrote of each file, to notice changes
    // made by others before writing over them.
    QHash<QString, EditorFile::Stamp> m_stamps;
    // Writes made of each file; a read that started before one is stale.
    QHash<QString, quint64> m_writes;
    bool m_removed = false;
    // Each file's text as last read or written, with its line ends and
    // byte-order mark, which a save keeps where the text did not change.
    QHash<QString, NoteText> m_onDisk;
    QSet<QString> m_unreadable;
    QSet<QString> m_writeProtected;
    // Writes queued, by ticket; how many of each file's; the form of each
    // file's last one, which the next save's line ends follow.
    QHash<quint64, PendingSave> m_pendingSaves;
    QHash<QString, int> m_savesInFlight;
    QHash<QString, NoteText> m_queuedForms;
    quint64 m_nextTicket = 0;
    // The open file changed on disk while its write was out: looked at once
    // the write is back, as the change may be the write itself.
    bool m_diskCheckDue = false;
    Writer m_writer = &EditorFile::write;
    CopyWriter m_copyWriter = &unsavedcopy::writeBeside;
    std::unique_ptr<NoteSaveQueue> m_saveQueue;
};

} // namespace vantle
