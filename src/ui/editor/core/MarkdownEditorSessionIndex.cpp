#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "model/DatabaseManager.h"
#include "model/Tag.h"
#include "platform/BackgroundPool.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

// ---- The file index ----

void MarkdownEditorSession::setFileIndex(const QHash<QString, FileEntry>& entries,
                                         const QHash<QString, QStringList>& tagNamesByFileId) {
    const QHash<QString, FileEntry> before = std::exchange(m_entries, entries);
    m_tagNames = tagNamesByFileId;
    if (!m_open)
        return;
    if (const auto it = m_entries.constFind(m_open->id); it != m_entries.constEnd()) {
        m_open = *it;
        noticeDiskChange();
        return;
    }
    if (followOutsideRename(before))
        return;
    if (m_removed && !m_text.isConflict()) {
        // Written back by the user's choice: the text on disk is ours, and
        // the index lists the path under a new row once it has seen it.
        const QString path = pathOf(*m_open);
        for (const FileEntry& entry : std::as_const(m_entries)) {
            if (pathOf(entry) == path) {
                adoptReindexedFile(entry);
                return;
            }
        }
        if (EditorFile::stamp(path) == m_stamps.value(m_open->id))
            return;
    }
    if (m_text.isUnsaved()) {
        // Deleted: the edits stay open until the user writes them back or
        // drops them, or leaves them (then they are set aside).
        holdOpenEdits(Notice::removedFromDisk);
        setRemoved(true);
    }
}

bool MarkdownEditorSession::followOutsideRename(const QHash<QString, FileEntry>& before) {
    const auto known = m_stamps.constFind(m_open->id);
    if (known == m_stamps.constEnd() || !known->exists || EditorFile::stamp(pathOf(*m_open)).exists)
        return false;
    // The watcher sees a rename as a row gone and a row new; the new row
    // that names the very file (same inode, time and size) is the file.
    for (const FileEntry& entry : std::as_const(m_entries)) {
        if (before.contains(entry.id) || EditorFile::stamp(pathOf(entry)) != *known)
            continue;
        const bool wasGone = m_notice == Notice::removedFromDisk;
        adoptReindexedFile(entry);
        if (wasGone) {
            // Held only because the file seemed gone: it is due again.
            changeText([](OpenText& text) { text.release(); });
            setNotice(Notice::none, {});
            scheduleSave(entry, m_buffer.content);
            emit editorChanged();
        }
        return true;
    }
    return false;
}

void MarkdownEditorSession::adoptReindexedFile(const FileEntry& entry) {
    const QString old = m_open->id;
    if (const auto stamp = m_stamps.constFind(old); stamp != m_stamps.constEnd())
        m_stamps.insert(entry.id, *stamp);
    if (const auto form = m_onDisk.constFind(old); form != m_onDisk.constEnd())
        m_onDisk.insert(entry.id, *form);
    m_writes.insert(entry.id, m_writes.value(old));
    // Writes still out are the file's under its new row.
    for (PendingSave& save : m_pendingSaves) {
        if (save.entry.id == old)
            save.entry = entry;
    }
    if (const int inFlight = m_savesInFlight.take(old))
        m_savesInFlight.insert(entry.id, inFlight);
    if (const auto form = m_queuedForms.constFind(old); form != m_queuedForms.constEnd())
        m_queuedForms.insert(entry.id, m_queuedForms.take(old));
    if (const std::optional<QString> cached = m_buffer.cached(old))
        m_buffer.cacheContent(*cached, entry.id);
    m_buffer.forget(old);
    m_open = entry;
    // A pending autosave names the old row; it is made again under the new one.
    if (m_text.isUnsaved() && !m_text.isConflict()) {
        cancelSave();
        scheduleSave(entry, m_buffer.content);
    }
    emit openFileReindexed(entry);
    setRemoved(false);
    emit editorChanged();
}

void MarkdownEditorSession::loadFileIndexFromDatabase() {
    const std::shared_ptr<DatabaseManager> db = m_env.database();
    if (!db)
        return;
    struct Index {
        QHash<QString, FileEntry> entries;
        QHash<QString, QStringList> tags;
    };
    auto* watcher = new QFutureWatcher<std::optional<Index>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (const std::optional<Index> index = watcher->result()) {
            setFileIndex(index->entries, index->tags);
            emit fileIndexLoaded();
        }
    });
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [db]() -> std::optional<Index> {
        Index index;
        try {
            for (const FileEntry& entry : db->fetchAllFiles())
                index.entries.insert(entry.id, entry);
            const QHash<QString, QList<Tag>> byFile = db->fetchTagsByFile();
            for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
                QStringList names;
                for (const Tag& tag : it.value())
                    names << tag.name;
                index.tags.insert(it.key(), names);
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return index;
    }));
}

} // namespace vantle
