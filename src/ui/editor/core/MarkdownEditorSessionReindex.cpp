#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"
#include "vault/Frontmatter.h"
#include "vault/UnsavedCopy.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

// ---- The index writes of saves, and what waits for them ----

void MarkdownEditorSession::reindexAfterSave(const FileEntry& entry, const QString& text) {
    // Seconds between 1970 and 2001, the reference date of lastModified.
    constexpr double secondsFrom1970To2001 = 978'307'200;
    const std::shared_ptr<DatabaseManager> db = m_env.database();
    if (!db)
        return;
    const QString fileName = QFileInfo(entry.relativePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString fallback = dot > 0 ? fileName.left(dot) : fileName;
    const TitleAndTags parsed = unsavedcopy::indexedAs(fileName, titleAndTags(text, fallback));
    const QStringList cachedTags = m_tagNames.value(entry.id);
    if (parsed.title == entry.title && QSet<QString>(parsed.tags.cbegin(), parsed.tags.cend()) ==
                                           QSet<QString>(cachedTags.cbegin(), cachedTags.cend()))
        return;

    FileEntry updated = entry;
    updated.title = parsed.title;
    const EditorFile::Stamp stamp = EditorFile::stamp(pathOf(entry));
    if (stamp.exists)
        updated.lastModified = double(stamp.modifiedNanoseconds) / 1e9 - secondsFrom1970To2001;
    // Remembered now, so the next save compares against what is being written.
    m_entries.insert(entry.id, updated);
    m_tagNames.insert(entry.id, parsed.tags);
    if (m_open && m_open->id == entry.id)
        m_open = updated;

    const QString id = entry.id;
    const QStringList tags = parsed.tags;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        m_reindexing.remove(watcher);
        emit reindexed(id);
        runLandedIndexWrites();
    });
    m_reindexing.insert(watcher);
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [db, updated, tags] {
        try {
            db->updateFileEntry(updated);
        } catch (const std::exception&) {
        }
        QStringList tagIds;
        try {
            tagIds = db->findOrCreateTagIds(tags);
        } catch (const std::exception&) {
            return;
        }
        try {
            db->replaceFileTags(updated.id, tagIds);
        } catch (const std::exception&) {
        }
    }));
}

void MarkdownEditorSession::afterIndexWrites(std::function<void()> then) {
    m_afterIndexWrites.append(std::move(then));
    runLandedIndexWrites();
}

void MarkdownEditorSession::runLandedIndexWrites() {
    // A save made while a rename waits starts a re-index with the old path;
    // the rename's write goes after that one too, or the old path comes back.
    while (m_reindexing.isEmpty() && m_pendingSaves.isEmpty() && !m_afterIndexWrites.isEmpty()) {
        // Taken out first: the work may wait for index writes again.
        const std::function<void()> then = m_afterIndexWrites.takeFirst();
        then();
    }
}

} // namespace vantle
