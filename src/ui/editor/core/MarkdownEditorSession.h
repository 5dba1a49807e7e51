#pragma once

#include "EditorFile.h"
#include "EditorScheduler.h"
#include "MarkdownEditorBuffer.h"
#include "MarkdownFormatting.h"

#include "model/FileEntry.h"

#include <QHash>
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
// autosave one second after the last change, the re-index of title and tags,
// and the formatting commands. Widget-free; the editor pane shows it.
class MarkdownEditorSession : public QObject {
    Q_OBJECT
public:
    using Range = MarkdownStyler::Range;

    static constexpr int autosaveDelayMs = 1000;
    static constexpr int retryDelayMs = 5000;

    // The notice shown above the text, if any.
    enum class Notice : quint8 { none, readOnly, changedOnDisk };

    MarkdownEditorSession(EditorEnvironment& environment, EditorScheduler& scheduler, QObject* parent = nullptr);
    ~MarkdownEditorSession() override;

    // ---- The file index, as the files screen holds it ----

    void setFileIndex(const QHash<QString, FileEntry>& entries, const QHash<QString, QStringList>& tagNamesByFileId);
    // Reads the index from the environment's database away from the GUI
    // thread (for a window without a files screen around it); announces it
    // with fileIndexLoaded.
    void loadFileIndexFromDatabase();
    const QHash<QString, FileEntry>& cachedFileEntries() const { return m_entries; }

    // ---- Opening ----

    // Writes the previous file if it has unsaved edits, then shows the new
    // file: its cached text at once, else empty and read-only until its text
    // arrives; either way its text is read from disk.
    void selectFile(const FileEntry& entry);
    // The same for an id of the file index; false when the index lacks it.
    bool selectFileById(const QString& fileId);
    // Writes pending edits of the open file and forgets it.
    void closeFile();
    // Writes pending edits of the open file at once, if it is still indexed
    // (before a rename or move of it, say).
    void flush();

    // ---- State the editor view reads ----

    const MarkdownEditorBuffer& buffer() const { return m_buffer; }
    MarkdownEditorBuffer& buffer() { return m_buffer; }
    const QString& content() const { return m_buffer.content; }
    std::optional<FileEntry> openEntry() const { return m_open; }
    std::optional<QString> selectedFileId() const;
    quint64 editorRevision() const { return m_revision; }
    // Whether the latest revision came from a command the user can undo.
    bool isUndoableRevision() const { return m_revision == m_lastEditRevision && m_revision != 0; }
    bool isEditorDirty() const { return m_dirty; }
    bool isApplyingEditorContent() const { return m_applying; }
    std::optional<QString> loadingFileId() const { return m_loadingFileId; }
    bool isLoading() const;
    // The open file takes edits: loaded, readable and not in conflict.
    bool isEditable() const;
    Range editorSelection() const { return m_selection; }
    Notice notice() const { return m_notice; }
    QString noticeText() const { return m_noticeText; }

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

    // Replaces the disk write (EditorFile::write) in tests.
    using Writer = std::function<void(const QString& path, const QString& text, bool crlf)>;
    void setWriterForTesting(Writer writer) { m_writer = std::move(writer); }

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

private:
    struct PendingSave {
        FileEntry entry;
        QString text;
    };

    bool canRunCommand() const;
    void wrap(MarkdownFormatting::Wrap kind);
    void runEdit(const MarkdownFormatting::Edit& edit);
    void setDirty(bool dirty);
    void setNotice(Notice notice, const QString& text);
    void setLoadingFile(const std::optional<QString>& fileId);
    void cancelSave();
    void startLoad(const FileEntry& entry);
    void applyLoadedText(const EditorFile::ReadResult& result, const QString& fileId, quint64 generation);
    // The write with its checks; whether the text reached the disk.
    bool performSave(const FileEntry& entry, const QString& text);
    void scheduleRetry();
    void retryFailedSaves();
    void reindexAfterSave(const FileEntry& entry, const QString& text);

    EditorEnvironment& m_env;
    EditorScheduler& m_scheduler;
    MarkdownEditorBuffer m_buffer;
    QHash<QString, FileEntry> m_entries;
    QHash<QString, QStringList> m_tagNames;

    std::optional<FileEntry> m_open;
    quint64 m_revision = 0;
    quint64 m_lastEditRevision = 0;
    bool m_dirty = false;
    bool m_applying = false;
    Range m_selection;
    std::optional<QString> m_loadingFileId;
    Notice m_notice = Notice::none;
    QString m_noticeText;

    std::optional<EditorScheduler::Token> m_saveToken;
    std::optional<EditorScheduler::Token> m_retryToken;
    quint64 m_loadGeneration = 0;

    // What the program last read or wrote of each file, to notice changes
    // made by others before writing over them.
    QHash<QString, EditorFile::Stamp> m_stamps;
    QHash<QString, bool> m_crlf;
    QSet<QString> m_unreadable;
    QSet<QString> m_conflicted;
    QHash<QString, PendingSave> m_failedSaves;
    Writer m_writer = &EditorFile::write;
};

} // namespace vantle
