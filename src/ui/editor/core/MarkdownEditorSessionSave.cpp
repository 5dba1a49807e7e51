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

void MarkdownEditorSession::setSavesInBackground(bool background) {
    if (m_saveQueue && m_saveQueue->runsInThread() == background)
        return;
    if (m_saveQueue) {
        m_saveQueue->waitUntilIdle();
        takeFinishedSaves();
    }
    NoteSaveQueue::Writer writer = m_writer;
    m_saveQueue = std::make_unique<NoteSaveQueue>(std::move(writer), background, [this] {
        // From the writing thread; the session outlives its queue.
        QMetaObject::invokeMethod(this, [this] { takeFinishedSaves(); }, Qt::QueuedConnection);
    });
}

void MarkdownEditorSession::setWriterForTesting(Writer writer) {
    m_writer = writer;
    m_saveQueue->setWriter(std::move(writer));
}

bool MarkdownEditorSession::performSave(const FileEntry& entry, const QString& text, SaveWait wait,
                                        bool writesBack) {
    const QString& id = entry.id;
    // Only the open file's text is ever unsaved: leaving a file settles it.
    if (!m_open || m_open->id != id)
        return false;
    if (m_unreadable.contains(id) || m_loadingFileId == id || m_text.isConflict())
        return false;
    const QString path = pathOf(entry);
    if (wait == SaveWait::untilWritten) {
        // What is queued lands first, in order.
        m_saveQueue->waitUntilIdle();
        takeFinishedSaves();
        if (!m_open || m_open->id != id || m_text.isConflict())
            return false;
    }

    // A write of this file still out replaces what the one before it left;
    // the stamp on disk says nothing until it is back.
    const bool afterPrevious = m_savesInFlight.value(id) > 0;
    std::optional<EditorFile::Stamp> expected;
    if (const auto known = m_stamps.constFind(id); !afterPrevious && known != m_stamps.constEnd()) {
        const EditorFile::Stamp now = EditorFile::stamp(path);
        if (now != *known)
            return saveMetOutsideChange(now, wait);
        expected = *known;
    }

    const NoteText written = m_queuedForms.value(id, m_onDisk.value(id)).edited(text);
    changeText([](OpenText& open) { open.beginSave(); });
    const quint64 ticket = ++m_nextTicket;
    m_pendingSaves.insert(ticket, PendingSave{entry, path, text, written, writesBack});
    ++m_savesInFlight[id];
    m_queuedForms.insert(id, written);
    // A read begun before now is stale; the file shows this text if opened
    // again before the write is back.
    ++m_writes[id];
    m_buffer.cacheContent(text, id);
    m_saveQueue->enqueue({ticket, path, written.toFile(), expected, afterPrevious});
    if (m_saveQueue->runsInThread() && wait == SaveWait::queued)
        return true;
    m_saveQueue->waitUntilIdle();
    return takeFinishedSaves(ticket) == NoteSaveQueue::Outcome::Kind::written;
}

bool MarkdownEditorSession::saveMetOutsideChange(const EditorFile::Stamp& now, SaveWait wait) {
    QString drops;
    if (now.exists && mergeOutsideChangeOnDisk(drops)) {
        // Both changes kept: written now, as this save was due.
        cancelSave();
        return performSave(currentEntry(*m_open), m_buffer.content, wait);
    }
    m_env.showToast(saveFailureText(now.exists ? QStringLiteral("The file was changed by another program "
                                                                "since it was opened.")
                                               : QStringLiteral("The file was moved or deleted by another "
                                                                "program.")),
                    ToastMessage::ToastType::error);
    holdOpenEdits(now.exists ? Notice::changedOnDisk : Notice::removedFromDisk, drops);
    return false;
}

std::optional<NoteSaveQueue::Outcome::Kind> MarkdownEditorSession::takeFinishedSaves(quint64 ticket) {
    std::optional<NoteSaveQueue::Outcome::Kind> found;
    for (const NoteSaveQueue::Outcome& outcome : m_saveQueue->takeOutcomes()) {
        if (outcome.ticket == ticket)
            found = outcome.kind;
        finishSave(outcome);
    }
    runLandedIndexWrites();
    return found;
}

void MarkdownEditorSession::finishSave(const NoteSaveQueue::Outcome& outcome) {
    // Unknown: skipped after an earlier write of its file that failed,
    // whose outcome took its words.
    const auto found = m_pendingSaves.constFind(outcome.ticket);
    if (found == m_pendingSaves.constEnd())
        return;
    PendingSave save = *found;
    m_pendingSaves.erase(found);
    const QString id = save.entry.id;
    const bool isOpen = m_open && m_open->id == id;
    if (outcome.kind == NoteSaveQueue::Outcome::Kind::written) {
        const bool last = --m_savesInFlight[id] == 0;
        if (last) {
            m_savesInFlight.remove(id);
            m_queuedForms.remove(id);
        }
        savedToDisk(save, outcome.stamp, last);
        return;
    }
    // The queue skips the file's later writes: this outcome stands for
    // them, with the newest words.
    quint64 newest = outcome.ticket;
    for (auto it = m_pendingSaves.begin(); it != m_pendingSaves.end();) {
        if (it->entry.id != id) {
            ++it;
            continue;
        }
        if (it.key() > newest) {
            newest = it.key();
            save = *it;
        }
        it = m_pendingSaves.erase(it);
    }
    m_savesInFlight.remove(id);
    m_queuedForms.remove(id);
    // The cache shows the file as it is, not words that never reached it.
    if (const auto read = m_onDisk.constFind(id); read != m_onDisk.constEnd())
        m_buffer.cacheContent(read->text(), id);
    else
        m_buffer.forget(id);
    if (!isOpen) {
        setAsideLeftText(save);
        return;
    }
    m_diskCheckDue = false;
    if (outcome.kind == NoteSaveQueue::Outcome::Kind::changedMeanwhile) {
        // Written by another program between the look before the write and
        // the rename: offered as any change found before a save.
        changeText([](OpenText& open) { open.edited(); });
        saveMetOutsideChange(outcome.stamp, SaveWait::queued);
    } else {
        saveFailed(outcome.error);
    }
}

void MarkdownEditorSession::savedToDisk(const PendingSave& save, const EditorFile::Stamp& stamp, bool last) {
    const QString id = save.entry.id;
    m_stamps.insert(id, stamp);
    m_onDisk.insert(id, save.written);
    // The watcher knows the write by what it left on disk; another
    // program's change after it, however soon, is still seen.
    if (m_env.registeredFolder(save.path))
        m_env.markSelfWrite(save.path, stamp);
    ++m_writes[id];
    if (last) {
        // Earlier writes' texts are older than the one cached when the last
        // was queued.
        m_buffer.cacheContent(save.text, id);
        if (const auto indexed = m_entries.constFind(id); indexed != m_entries.constEnd())
            reindexAfterSave(*indexed, save.text);
    }
    if (m_open && m_open->id == id) {
        const OpenText::State state = m_text.state();
        if (last && (state == OpenText::State::saving || state == OpenText::State::pending))
            changeText([current = m_buffer.content == save.text](OpenText& open) { open.saved(current); });
        if (!m_text.isHeld()) {
            // The words are in the file: their copy is not needed.
            dropHeldCopy(false);
            if (m_notice == Notice::saveFailed)
                setNotice(Notice::none, {});
        }
        // A copy still offered says whether Restore now drops this save.
        showKeptCopies();
        if (save.writesBack && m_removed)
            emit removedFileWrittenBack(*m_open);
        if (last && std::exchange(m_diskCheckDue, false))
            noticeDiskChange();
    }
    emit saved(id);
}

void MarkdownEditorSession::saveFailed(const QString& reason) {
    const bool firstFailure = m_text.hold() != OpenText::Hold::failedWrite;
    changeText([](OpenText& open) { open.holdFor(OpenText::Hold::failedWrite); });
    if (firstFailure)
        m_env.showToast(saveFailureText(reason), ToastMessage::ToastType::error);
    // On disk all the same, beside the file, and the notice says where.
    m_saveFailure = reason;
    m_copyBehind = m_copyBehind || firstFailure;
    keepHeldCopy();
    showHeldNotice();
    scheduleRetry();
    emit editorChanged();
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
