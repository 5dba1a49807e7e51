#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "platform/Error.h"

namespace vantle {

// ---- Saving ----

void MarkdownEditorSession::cancelSave() {
    for (std::optional<EditorScheduler::Token>* token : {&m_saveToken, &m_capToken}) {
        if (*token) {
            m_scheduler.cancel(**token);
            token->reset();
        }
    }
}

void MarkdownEditorSession::scheduleSave(const FileEntry& entry, const QString& text) {
    if (m_saveToken)
        m_scheduler.cancel(*std::exchange(m_saveToken, std::nullopt));
    m_saveToken = m_scheduler.after(autosaveDelayMs, [this, entry, text] {
        m_saveToken.reset();
        cancelSave();
        performSave(currentEntry(entry), text);
    });
    // The debounce alone would put the write off for as long as typing goes
    // on; a crash then would lose all of it.
    if (!m_capToken) {
        m_capToken = m_scheduler.after(autosaveCapMs, [this, id = entry.id] {
            m_capToken.reset();
            cancelSave();
            if (m_text.isUnsaved() && m_open && m_open->id == id)
                performSave(currentEntry(*m_open), m_buffer.content);
        });
    }
}

void MarkdownEditorSession::saveNow() {
    if (!m_text.isUnsaved() || !m_open || isLoading())
        return;
    cancelSave();
    performSave(currentEntry(*m_open), m_buffer.content);
}

bool MarkdownEditorSession::performSave(const FileEntry& entry, const QString& text) {
    const QString& id = entry.id;
    // Only the open file's text is ever unsaved: leaving a file settles it.
    if (!m_open || m_open->id != id)
        return false;
    if (m_unreadable.contains(id) || m_loadingFileId == id || m_text.isConflict())
        return false;
    const QString path = pathOf(entry);

    if (const auto known = m_stamps.constFind(id); known != m_stamps.constEnd()) {
        const EditorFile::Stamp now = EditorFile::stamp(path);
        QString drops;
        if (now != *known && now.exists && mergeOutsideChangeOnDisk(drops)) {
            // Both changes kept: written now, as this save was due.
            cancelSave();
            return performSave(currentEntry(*m_open), m_buffer.content);
        }
        if (now != *known) {
            m_env.showToast(saveFailureText(now.exists
                                                ? QStringLiteral("The file was changed by another program "
                                                                 "since it was opened.")
                                                : QStringLiteral("The file was moved or deleted by another "
                                                                 "program.")),
                            ToastMessage::ToastType::error);
            holdOpenEdits(now.exists ? Notice::changedOnDisk : Notice::removedFromDisk, drops);
            return false;
        }
    }

    const bool firstFailure = m_text.hold() != OpenText::Hold::failedWrite;
    const NoteText written = m_onDisk.value(id).edited(text);
    changeText([](OpenText& open) { open.beginSave(); });
    EditorFile::Stamp stamp;
    try {
        stamp = m_writer(path, written.toFile());
    } catch (const Error& error) {
        changeText([](OpenText& open) { open.holdFor(OpenText::Hold::failedWrite); });
        if (firstFailure)
            m_env.showToast(saveFailureText(error.description()), ToastMessage::ToastType::error);
        // On disk all the same, beside the file, and the notice says where.
        m_saveFailure = error.description();
        m_copyBehind = m_copyBehind || firstFailure;
        keepHeldCopy();
        showHeldNotice();
        scheduleRetry();
        emit editorChanged();
        return false;
    }
    m_stamps.insert(id, stamp);
    m_onDisk.insert(id, written);
    // The watcher knows the write by what it left on disk; another
    // program's change after it, however soon, is still seen.
    if (m_env.registeredFolder(path))
        m_env.markSelfWrite(path, stamp);
    ++m_writes[id];
    m_buffer.cacheContent(text, id);
    if (const auto indexed = m_entries.constFind(id); indexed != m_entries.constEnd())
        reindexAfterSave(*indexed, text);
    changeText([current = m_buffer.content == text](OpenText& open) { open.saved(current); });
    // The words are in the file: their copy is not needed.
    dropHeldCopy(false);
    if (m_notice == Notice::saveFailed)
        setNotice(Notice::none, {});
    // A copy still offered says whether Restore now drops this save.
    showKeptCopies();
    emit saved(id);
    return true;
}

QString MarkdownEditorSession::saveFailureText(const QString& reason) {
    return QStringLiteral("Failed to save: ") + reason;
}

void MarkdownEditorSession::scheduleRetry() {
    if (m_retryToken)
        return;
    m_retryToken = m_scheduler.after(retryDelayMs, [this] {
        m_retryToken.reset();
        retryFailedSave();
    });
}

void MarkdownEditorSession::retryFailedSave() {
    // Renamed or moved since the failure: the file's present place.
    if (!m_open || m_text.hold() != OpenText::Hold::failedWrite)
        return;
    cancelSave();
    performSave(currentEntry(*m_open), m_buffer.content);
}

} // namespace vantle
