#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "platform/BackgroundPool.h"
#include "platform/Text.h"
#include "vault/NoteText.h"
#include "vault/UnsavedCopy.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

// ---- Loading ----

void MarkdownEditorSession::startLoad(const FileEntry& entry) {
    const quint64 generation = m_loadGeneration;
    const QString id = entry.id;
    const QString path = pathOf(entry);
    const quint64 writes = m_writes.value(id);
    // The watcher goes with the session; a read still running then ends
    // unheard.
    auto* watcher = new QFutureWatcher<EditorFile::ReadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, path, generation, writes] {
        watcher->deleteLater();
        // Renamed or moved while the read ran: the read goes after the file.
        if (!watcher->result().ok && generation == m_loadGeneration && m_open && m_open->id == id &&
            pathOf(*m_open) != path) {
            startLoad(*m_open);
            return;
        }
        if (writes != m_writes.value(id)) {
            // Written since the read began: the disk holds newer text than
            // what was read, and its stamp is known already.
            if (generation == m_loadGeneration && m_open && m_open->id == id)
                setLoadingFile(std::nullopt);
            emit loadFinished(id);
            return;
        }
        applyLoadedText(watcher->result(), id, generation);
    });
    const QString root = m_env.registeredFolder(path).value_or(QString());
    const QString held = m_heldCopy ? m_heldCopy->path : QString();
    const QHash<QString, KeptCopy> record = m_env.keptCopyRecord();
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [path, root, held, record] {
        EditorFile::ReadResult result = EditorFile::read(path);
        for (const QString& copy : unsavedcopy::copiesOf(path, root)) {
            // Only the program's own copies, as it wrote them: a file that
            // merely has such a name is someone else's.
            const auto written = record.constFind(copy);
            QFile file(copy);
            if (written == record.constEnd() || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            if (!written->isAsWritten(bytes))
                continue;
            // Words already in the note need no copy any more.
            const std::optional<QString> text = text::strictUtf8(bytes, text::InitialBom::keep);
            if (result.ok && copy != held && text && NoteText::fromFile(*text).text() == result.text &&
                QFile::remove(copy))
                result.spentCopies << copy;
            else
                result.keptCopies << copy;
        }
        return result;
    }));
}

void MarkdownEditorSession::noticeDiskChange() {
    if (!m_open || isLoading() || m_unreadable.contains(m_open->id) || m_text.isConflict())
        return;
    if (m_savesInFlight.value(m_open->id) > 0) {
        m_diskCheckDue = true;
        return;
    }
    const auto known = m_stamps.constFind(m_open->id);
    if (known == m_stamps.constEnd())
        return;
    const EditorFile::Stamp now = EditorFile::stamp(pathOf(*m_open));
    if (now == *known)
        return;
    if (m_text.isUnsaved()) {
        QString drops;
        if (!now.exists)
            holdOpenEdits(Notice::removedFromDisk);
        else if (!mergeOutsideChangeOnDisk(drops))
            holdOpenEdits(Notice::changedOnDisk, drops);
        return;
    }
    if (!now.exists)
        return; // nothing unsaved; the index drops the file next
    // Nothing unsaved: the disk's text is shown when its read is back.
    ++m_loadGeneration;
    startLoad(*m_open);
}

QString MarkdownEditorSession::writeProtectedText() {
    return QStringLiteral("This file is write-protected, so it is read-only and won't be saved.");
}

void MarkdownEditorSession::applyLoadedText(const EditorFile::ReadResult& result, const QString& fileId,
                                            quint64 generation) {
    if (generation != m_loadGeneration)
        return;
    const bool isOpen = m_open && m_open->id == fileId;
    if (!result.ok) {
        m_buffer.forget(fileId);
        m_unreadable.insert(fileId);
        if (isOpen) {
            setLoadingFile(std::nullopt);
            if (!m_text.isUnsaved())
                applyEditorContent(result.text); // shown read-only
            QString reason = result.error;
            while (reason.endsWith(u'.'))
                reason.chop(1);
            setNotice(
                Notice::readOnly,
                QStringLiteral("This file can't be opened as text, so it is read-only and won't be saved (") +
                    reason + QStringLiteral(")."));
            emit editorChanged();
        }
        emit loadFinished(fileId);
        return;
    }
    m_unreadable.remove(fileId);
    // Shown as it is and not edited: its permissions protect it. A write
    // of edits made before this was known is refused and held.
    if (result.writeProtected)
        m_writeProtected.insert(fileId);
    else
        m_writeProtected.remove(fileId);
    for (const QString& spent : result.spentCopies)
        disownCopy(spent);
    // Told once the note's text is in: whether it is what a copy's words
    // were typed on is read from it.
    if (isOpen) {
        m_keptCopies.clear();
        m_setAsideTexts.clear();
        for (const QString& copy : result.keptCopies) {
            const std::optional<KeptCopy> record = m_env.keptCopy(copy);
            (record && record->holds == KeptCopy::Holds::noteText ? m_setAsideTexts : m_keptCopies) << copy;
        }
    }
    m_onDisk.insert(fileId, result.note);
    if (isOpen && m_text.isHeld()) {
        // Held edits wait for their write; the stamp they were made against
        // stays, so a change on disk meanwhile is still noticed.
        showKeptCopies();
        setLoadingFile(std::nullopt);
        emit loadFinished(fileId);
        return;
    }
    const std::optional<QString> shown = m_buffer.cached(fileId);
    m_stamps.insert(fileId, result.stamp);
    m_buffer.cacheContent(result.text, fileId);
    if (isOpen) {
        setLoadingFile(std::nullopt);
        if (!m_text.isUnsaved()) {
            applyEditorContent(result.text);
        } else if (shown && *shown != result.text) {
            // The edits were made on an older text than the disk now holds.
            QString drops;
            if (!mergeOutsideChange(*shown, result, drops))
                holdOpenEdits(Notice::changedOnDisk, drops);
        }
        showKeptCopies();
        emit editorChanged();
    }
    emit loadFinished(fileId);
}

} // namespace vantle
