#include "MarkdownEditorSession.h"

namespace vantle {

MarkdownEditorSession::MarkdownEditorSession(EditorEnvironment& environment, EditorScheduler& scheduler,
                                             QObject* parent)
    : QObject(parent), m_env(environment), m_scheduler(scheduler) {
    setSavesInBackground(false);
}

MarkdownEditorSession::~MarkdownEditorSession() {
    leaveOpenText(false, SaveWait::untilWritten);
    // Every write queued lands, and a failed one's words are set aside.
    m_saveQueue->waitUntilIdle();
    takeFinishedSaves();
    cancelSave();
    for (std::optional<EditorScheduler::Token>* token : {&m_retryToken, &m_copyToken}) {
        if (*token)
            m_scheduler.cancel(**token);
    }
}

QString MarkdownEditorSession::pathOf(const FileEntry& entry) {
    if (entry.folderPath.endsWith(u'/'))
        return entry.folderPath + entry.relativePath;
    return entry.folderPath + u'/' + entry.relativePath;
}

QString MarkdownEditorSession::textOf(Notice notice) {
    if (notice == Notice::removedFromDisk)
        return QStringLiteral("This file was moved or deleted by another program. Your edits are not saved.");
    return QStringLiteral("This file was changed by another program. Your edits are not saved.");
}

// ---- Opening ----

std::optional<QString> MarkdownEditorSession::selectedFileId() const {
    if (!m_open)
        return std::nullopt;
    return m_open->id;
}

QString MarkdownEditorSession::documentId() const {
    return m_open ? m_open->id : m_expectedFileId.value_or(QString());
}

bool MarkdownEditorSession::isLoading() const {
    return m_open ? m_loadingFileId == m_open->id : m_expectedFileId.has_value();
}

bool MarkdownEditorSession::isEditable() const {
    return m_open && !isLoading() && !m_unreadable.contains(m_open->id) && !m_writeProtected.contains(m_open->id);
}

bool MarkdownEditorSession::isWritable() const {
    // A file gone from the index with unsaved text is held (a conflict)
    // until the user writes it back.
    return m_open && !isLoading() && !m_unreadable.contains(m_open->id) && !m_text.isConflict();
}

bool MarkdownEditorSession::selectFileById(const QString& fileId) {
    const auto it = m_entries.constFind(fileId);
    if (it == m_entries.constEnd())
        return false;
    selectFile(*it);
    return true;
}

void MarkdownEditorSession::expectFile(const QString& fileId) {
    if (m_open || m_expectedFileId == fileId)
        return;
    m_expectedFileId = fileId;
    emit editorChanged();
}

void MarkdownEditorSession::selectFile(const FileEntry& entry) {
    leaveOpenText(true, m_text.isHeld() ? SaveWait::untilWritten : SaveWait::queued);
    m_heldCopy.reset();
    m_keptCopies.clear();
    m_setAsideTexts.clear();
    m_editedSinceOpen = false;
    ++m_loadGeneration; // the running read, if any, no longer applies
    m_expectedFileId.reset();
    // Only texts the cache can show again keep what their files hold.
    m_onDisk.removeIf([this, &entry](const auto& form) {
        return form.key() != entry.id && !m_buffer.cached(form.key());
    });
    m_open = entry;
    setRemoved(false);
    changeText([](OpenText& text) { text.reset(); });
    m_selection = {};
    setNotice(Notice::none, {});
    m_unreadable.remove(entry.id);
    m_writeProtected.remove(entry.id);
    if (const std::optional<QString> cached = m_buffer.cached(entry.id)) {
        setLoadingFile(std::nullopt);
        applyEditorContent(*cached);
    } else {
        setLoadingFile(entry.id);
        applyEditorContent(QString());
    }
    startLoad(entry);
}

void MarkdownEditorSession::readAgainIfUnreadable() {
    if (!m_open || isLoading() || (!m_unreadable.contains(m_open->id) && !m_writeProtected.contains(m_open->id)))
        return;
    ++m_loadGeneration;
    setLoadingFile(m_open->id);
    startLoad(*m_open);
}

void MarkdownEditorSession::closeFile() {
    leaveOpenText(true, m_text.isHeld() ? SaveWait::untilWritten : SaveWait::queued);
    m_heldCopy.reset();
    m_keptCopies.clear();
    m_setAsideTexts.clear();
    m_editedSinceOpen = false;
    ++m_loadGeneration;
    m_expectedFileId.reset();
    m_open.reset();
    setRemoved(false);
    setLoadingFile(std::nullopt);
    changeText([](OpenText& text) { text.reset(); });
    setNotice(Notice::none, {});
    m_selection = {};
    applyEditorContent(QString());
}

void MarkdownEditorSession::flush(SaveWait wait) {
    cancelSave();
    if (!m_text.isUnsaved() || !isWritable())
        return;
    performSave(currentEntry(*m_open), m_buffer.content, wait);
}

std::optional<FileEntry> MarkdownEditorSession::removedOpenFile() const {
    if (!m_removed)
        return std::nullopt;
    return m_open;
}

void MarkdownEditorSession::setRemoved(bool removed) {
    if (m_removed == removed)
        return;
    m_removed = removed;
    emit removedOpenFileChanged();
}

void MarkdownEditorSession::setLoadingFile(const std::optional<QString>& fileId) {
    if (m_loadingFileId == fileId)
        return;
    m_loadingFileId = fileId;
    emit editorChanged();
}

// ---- From the editor view ----

void MarkdownEditorSession::setEditorSelection(Range range) {
    m_selection = range;
}

void MarkdownEditorSession::handleEditorTextChange(const QString& text) {
    // The text just put in, reported back, is no edit; anything else is
    // typing, and is kept even in the turn the text went in.
    if ((m_applying && text == m_buffer.content) || !m_open || !isEditable())
        return;
    m_buffer.content = text;
    takeEdit();
}

void MarkdownEditorSession::takeEdit() {
    m_editedSinceOpen = true;
    changeText([](OpenText& text) { text.edited(); });
    // Held against another program's change: the keys stay in the held
    // text, which the user's choice writes or drops.
    if (!m_text.isConflict())
        scheduleSave(*m_open, m_buffer.content);
    if (m_text.isHeld())
        scheduleHeldCopy();
    // What Restore would drop now includes these keys.
    if (m_notice == Notice::keptCopy)
        showKeptCopies();
}

void MarkdownEditorSession::applyEditorContent(const QString& text) {
    m_applying = true;
    m_buffer.content = text;
    ++m_revision;
    // Changes the view reports while it takes this text are not edits.
    QMetaObject::invokeMethod(
        this, [this] { m_applying = false; }, Qt::QueuedConnection);
    emit editorChanged();
}

void MarkdownEditorSession::changeText(const std::function<void(OpenText&)>& change) {
    const bool wasUnsaved = m_text.isUnsaved();
    const bool wasHeld = m_text.isHeld();
    change(m_text);
    if (wasUnsaved != m_text.isUnsaved())
        emit dirtyChanged(m_text.isUnsaved());
    else if (wasHeld != m_text.isHeld())
        emit editorChanged(); // the held mark follows
}

void MarkdownEditorSession::setNotice(Notice notice, const QString& text) {
    if (m_notice == notice && m_noticeText == text)
        return;
    m_notice = notice;
    m_noticeText = text;
    emit noticeChanged();
}

} // namespace vantle
