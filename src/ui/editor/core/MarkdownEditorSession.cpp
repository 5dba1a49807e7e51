#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "model/DatabaseManager.h"
#include "model/Tag.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "vault/Frontmatter.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace vantle {

namespace {
// Seconds between 1970 and 2001, the reference date of lastModified.
constexpr double kSecondsFrom1970To2001 = 978'307'200;

QString saveFailureText(const QString& reason) {
    return QStringLiteral("Failed to save: ") + reason;
}

QString textOf(MarkdownEditorSession::Notice notice) {
    if (notice == MarkdownEditorSession::Notice::removedFromDisk)
        return QStringLiteral("This file was moved or deleted by another program. Your edits are not saved.");
    return QStringLiteral("This file was changed by another program. Your edits are not saved.");
}

// Writes `bytes` next to `path` as "name (unsaved).md", else "name (unsaved
// 2).md" and so on; never over a file. The path written.
QString writeBeside(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QStringLiteral(".md");
    const QString directory = info.absolutePath();
    SafeFileWriter writer(directory, bytes, 0644);
    const auto pathFor = [&](qint64 n) {
        const QString mark = n == 1 ? QStringLiteral(" (unsaved)") : QStringLiteral(" (unsaved %1)").arg(n);
        return directory + u'/' + base + mark + extension;
    };
    return pathFor(writer.publishUnderFreeName(1, 999, pathFor));
}
} // namespace

MarkdownEditorSession::MarkdownEditorSession(EditorEnvironment& environment, EditorScheduler& scheduler,
                                             QObject* parent)
    : QObject(parent), m_env(environment), m_scheduler(scheduler) {}

MarkdownEditorSession::~MarkdownEditorSession() {
    flush();
    cancelSave();
    if (m_retryToken)
        m_scheduler.cancel(*m_retryToken);
}

QString MarkdownEditorSession::pathOf(const FileEntry& entry) {
    if (entry.folderPath.endsWith(u'/'))
        return entry.folderPath + entry.relativePath;
    return entry.folderPath + u'/' + entry.relativePath;
}

// ---- The file index ----

void MarkdownEditorSession::setFileIndex(const QHash<QString, FileEntry>& entries,
                                         const QHash<QString, QStringList>& tagNamesByFileId) {
    m_entries = entries;
    m_tagNames = tagNamesByFileId;
    if (!m_open)
        return;
    if (const auto it = m_entries.constFind(m_open->id); it != m_entries.constEnd()) {
        m_open = *it;
        noticeDiskChange();
        return;
    }
    if (m_removed && !m_conflicted.contains(m_open->id)) {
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
    if (m_dirty || m_failedSaves.contains(m_open->id)) {
        // Deleted, or renamed as the watcher sees it: the edits stay open
        // until the user writes them back or drops them.
        holdOpenEdits(Notice::removedFromDisk);
        setRemoved(true);
    }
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

void MarkdownEditorSession::adoptReindexedFile(const FileEntry& entry) {
    const QString old = m_open->id;
    if (const auto stamp = m_stamps.constFind(old); stamp != m_stamps.constEnd())
        m_stamps.insert(entry.id, *stamp);
    m_crlf.insert(entry.id, m_crlf.value(old, false));
    m_writes.insert(entry.id, m_writes.value(old));
    if (const std::optional<QString> cached = m_buffer.cached(old))
        m_buffer.cacheContent(*cached, entry.id);
    m_buffer.forget(old);
    m_open = entry;
    // A pending autosave names the old row; it is made again under the new one.
    if (m_dirty) {
        cancelSave();
        scheduleSave(entry, m_buffer.content);
    }
    emit openFileReindexed(entry);
    setRemoved(false);
    emit editorChanged();
}

void MarkdownEditorSession::noticeDiskChange() {
    if (!m_open || isLoading() || m_unreadable.contains(m_open->id) || m_conflicted.contains(m_open->id))
        return;
    const auto known = m_stamps.constFind(m_open->id);
    if (known == m_stamps.constEnd())
        return;
    const EditorFile::Stamp now = EditorFile::stamp(pathOf(*m_open));
    if (now == *known)
        return;
    if (m_dirty || m_failedSaves.contains(m_open->id)) {
        holdOpenEdits(now.exists ? Notice::changedOnDisk : Notice::removedFromDisk);
        return;
    }
    if (!now.exists)
        return; // nothing unsaved; the index drops the file next
    // Nothing unsaved: the disk's text is shown when its read is back.
    ++m_loadGeneration;
    startLoad(*m_open);
}

void MarkdownEditorSession::holdOpenEdits(Notice notice) {
    const QString id = m_open->id;
    cancelSave();
    if (m_dirty || !m_failedSaves.contains(id))
        m_failedSaves.insert(id, PendingSave{*m_open, m_buffer.content});
    setDirty(true);
    m_conflicted.insert(id);
    setNotice(notice, textOf(notice));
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
    watcher->setFuture(QtConcurrent::run([db]() -> std::optional<Index> {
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

// ---- Opening ----

std::optional<QString> MarkdownEditorSession::selectedFileId() const {
    if (!m_open)
        return std::nullopt;
    return m_open->id;
}

bool MarkdownEditorSession::isLoading() const {
    return m_open && m_loadingFileId == m_open->id;
}

bool MarkdownEditorSession::isEditable() const {
    return m_open && !isLoading() && !m_unreadable.contains(m_open->id) && !m_conflicted.contains(m_open->id);
}

bool MarkdownEditorSession::selectFileById(const QString& fileId) {
    const auto it = m_entries.constFind(fileId);
    if (it == m_entries.constEnd())
        return false;
    selectFile(*it);
    return true;
}

void MarkdownEditorSession::selectFile(const FileEntry& entry) {
    flush();
    ++m_loadGeneration; // the running read, if any, no longer applies
    m_open = entry;
    setRemoved(false);
    setDirty(false);
    m_selection = {};
    setNotice(Notice::none, {});
    m_unreadable.remove(entry.id);
    if (m_conflicted.contains(entry.id))
        setNotice(Notice::changedOnDisk, textOf(Notice::changedOnDisk));

    if (const auto failed = m_failedSaves.constFind(entry.id); failed != m_failedSaves.constEnd()) {
        // Edits that could not be written yet come back, still unsaved.
        const QString text = failed->text;
        setLoadingFile(std::nullopt);
        applyEditorContent(text);
        setDirty(true);
    } else if (const std::optional<QString> cached = m_buffer.cached(entry.id)) {
        setLoadingFile(std::nullopt);
        applyEditorContent(*cached);
    } else {
        setLoadingFile(entry.id);
        applyEditorContent(QString());
    }
    startLoad(entry);
}

void MarkdownEditorSession::closeFile() {
    flush();
    ++m_loadGeneration;
    m_open.reset();
    setRemoved(false);
    setLoadingFile(std::nullopt);
    setDirty(false);
    setNotice(Notice::none, {});
    m_selection = {};
    applyEditorContent(QString());
}

void MarkdownEditorSession::flush() {
    cancelSave();
    if (!m_dirty || !m_open)
        return;
    const auto it = m_entries.constFind(m_open->id);
    if (it == m_entries.constEnd())
        return; // no longer indexed: writing would bring back a removed file
    performSave(*it, m_buffer.content);
}

void MarkdownEditorSession::startLoad(const FileEntry& entry) {
    const quint64 generation = m_loadGeneration;
    const QString id = entry.id;
    const QString path = pathOf(entry);
    const quint64 writes = m_writes.value(id);
    // The watcher goes with the session; a read still running then ends
    // unheard.
    auto* watcher = new QFutureWatcher<EditorFile::ReadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, generation, writes] {
        watcher->deleteLater();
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
    watcher->setFuture(QtConcurrent::run([path] { return EditorFile::read(path); }));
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
            if (!m_dirty)
                applyEditorContent(QString());
            setNotice(
                Notice::readOnly,
                QStringLiteral("This file can't be opened as text, so it is read-only and won't be saved. ") +
                    result.error);
            emit editorChanged();
        }
        emit loadFinished(fileId);
        return;
    }
    m_unreadable.remove(fileId);
    m_crlf.insert(fileId, result.crlf);
    if (m_failedSaves.contains(fileId)) {
        // Unsaved edits wait for their write; the stamp they were made
        // against stays, so a change on disk meanwhile is still noticed.
        if (isOpen)
            setLoadingFile(std::nullopt);
        emit loadFinished(fileId);
        return;
    }
    const std::optional<QString> shown = m_buffer.cached(fileId);
    m_stamps.insert(fileId, result.stamp);
    m_buffer.cacheContent(result.text, fileId);
    if (isOpen) {
        setLoadingFile(std::nullopt);
        if (!m_dirty) {
            applyEditorContent(result.text);
        } else if (shown && *shown != result.text) {
            // The edits were made on an older text than the disk now holds.
            m_conflicted.insert(fileId);
            m_failedSaves.insert(fileId, PendingSave{*m_open, m_buffer.content});
            cancelSave();
            setNotice(Notice::changedOnDisk, textOf(Notice::changedOnDisk));
        }
        emit editorChanged();
    }
    emit loadFinished(fileId);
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
    setDirty(true);
    scheduleSave(*m_open, text);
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
            if (m_dirty && m_open && m_open->id == id)
                performSave(*m_open, m_buffer.content);
        });
    }
}

void MarkdownEditorSession::saveNow() {
    if (!m_dirty || !m_open || isLoading())
        return;
    cancelSave();
    performSave(*m_open, m_buffer.content);
}

bool MarkdownEditorSession::performSave(const FileEntry& entry, const QString& text) {
    const QString& id = entry.id;
    if (m_unreadable.contains(id) || m_loadingFileId == id)
        return false;
    if (m_conflicted.contains(id)) {
        m_failedSaves.insert(id, PendingSave{entry, text}); // kept until the user chooses
        return false;
    }
    const QString path = pathOf(entry);
    const bool isOpen = m_open && m_open->id == id;

    if (const auto known = m_stamps.constFind(id); known != m_stamps.constEnd()) {
        const EditorFile::Stamp now = EditorFile::stamp(path);
        if (now != *known) {
            m_conflicted.insert(id);
            m_failedSaves.insert(id, PendingSave{entry, text});
            m_env.showToast(saveFailureText(now.exists
                                                ? QStringLiteral("The file was changed by another program "
                                                                 "since it was opened.")
                                                : QStringLiteral("The file was moved or deleted by another "
                                                                 "program.")),
                            ToastMessage::ToastType::error);
            if (isOpen) {
                const Notice notice = now.exists ? Notice::changedOnDisk : Notice::removedFromDisk;
                setNotice(notice, textOf(notice));
                emit editorChanged();
            }
            return false;
        }
    }

    if (const std::optional<QString> folder = m_env.registeredFolder(path))
        m_env.markSelfWrite(*folder);
    try {
        m_writer(path, text, m_crlf.value(id, false));
    } catch (const Error& error) {
        const bool firstFailure = !m_failedSaves.contains(id);
        m_failedSaves.insert(id, PendingSave{entry, text});
        if (firstFailure)
            m_env.showToast(saveFailureText(error.description()), ToastMessage::ToastType::error);
        scheduleRetry();
        if (isOpen)
            emit editorChanged();
        return false;
    }
    m_stamps.insert(id, EditorFile::stamp(path));
    ++m_writes[id];
    m_failedSaves.remove(id);
    m_buffer.cacheContent(text, id);
    if (const auto indexed = m_entries.constFind(id); indexed != m_entries.constEnd())
        reindexAfterSave(*indexed, text);
    if (isOpen && m_buffer.content == text)
        setDirty(false);
    emit saved(id);
    return true;
}

void MarkdownEditorSession::scheduleRetry() {
    if (m_retryToken)
        return;
    m_retryToken = m_scheduler.after(retryDelayMs, [this] {
        m_retryToken.reset();
        retryFailedSaves();
    });
}

void MarkdownEditorSession::retryFailedSaves() {
    const QList<QString> ids = m_failedSaves.keys();
    for (const QString& id : ids) {
        if (m_conflicted.contains(id))
            continue; // waits for the user's choice
        PendingSave pending = m_failedSaves.value(id);
        // Renamed or moved since the failure: the file's present place.
        pending.entry = currentEntry(pending.entry);
        const bool isOpen = m_open && m_open->id == id;
        if (isOpen) {
            if (!m_dirty) {
                m_failedSaves.remove(id);
                continue;
            }
            cancelSave();
            pending = PendingSave{*m_open, m_buffer.content};
        }
        performSave(pending.entry, pending.text);
    }
}

void MarkdownEditorSession::keepMyChanges() {
    if (!m_open || !m_conflicted.contains(m_open->id))
        return;
    const QString id = m_open->id;
    m_conflicted.remove(id);
    m_stamps.insert(id, EditorFile::stamp(pathOf(*m_open)));
    setNotice(Notice::none, {});
    emit editorChanged();
    cancelSave();
    // Back on disk under its old path; it stays open while the index finds
    // it anew.
    if (performSave(*m_open, m_buffer.content) && m_removed)
        emit removedFileWrittenBack(*m_open);
}

void MarkdownEditorSession::reloadFromDisk() {
    if (!m_open)
        return;
    const QString id = m_open->id;
    cancelSave();
    m_conflicted.remove(id);
    m_failedSaves.remove(id);
    setDirty(false);
    if (m_removed) {
        // Nothing left on disk to show.
        closeFile();
        emit openFileClosed(id);
        return;
    }
    setNotice(Notice::none, {});
    ++m_loadGeneration;
    setLoadingFile(id);
    emit editorChanged();
    startLoad(*m_open);
}

void MarkdownEditorSession::takeProgramRewrite() {
    if (!m_open)
        return;
    const QString id = m_open->id;
    if (!m_dirty && !m_failedSaves.contains(id) && !m_conflicted.contains(id)) {
        reloadFromDisk();
        return;
    }
    const EditorFile::ReadResult disk = EditorFile::read(pathOf(*m_open));
    if (disk.ok) {
        const QString merged = updatingFrontmatterTags(titleAndTags(disk.text, {}).tags, m_buffer.content);
        if (merged != m_buffer.content)
            applyEditorContent(merged);
    }
    holdOpenEdits(Notice::changedOnDisk);
}

QStringList MarkdownEditorSession::keepHeldEditsAside() {
    flush();
    if (m_open && m_dirty && !m_failedSaves.contains(m_open->id))
        m_failedSaves.insert(m_open->id, PendingSave{*m_open, m_buffer.content});
    QStringList written;
    const QList<QString> ids = m_failedSaves.keys();
    for (const QString& id : ids) {
        const PendingSave pending = m_failedSaves.value(id);
        QString text = pending.text;
        if (m_crlf.value(id, false))
            text.replace(u'\n', QStringLiteral("\r\n"));
        const QString path = pathOf(currentEntry(pending.entry));
        // Beside the file; in the home folder when its folder is gone.
        for (const QString& near : {path, QDir::homePath() + u'/' + QFileInfo(path).fileName()}) {
            try {
                written << writeBeside(near, text.toUtf8());
                m_failedSaves.remove(id);
                if (m_open && m_open->id == id) {
                    cancelSave();
                    setDirty(false);
                }
                break;
            } catch (const std::exception& error) {
                Log::system(QStringLiteral("[Editor] Could not keep unsaved edits of ") + path +
                            QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
    }
    return written;
}

void MarkdownEditorSession::reindexAfterSave(const FileEntry& entry, const QString& text) {
    const std::shared_ptr<DatabaseManager> db = m_env.database();
    if (!db)
        return;
    const QString fileName = QFileInfo(entry.relativePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString fallback = dot > 0 ? fileName.left(dot) : fileName;
    const TitleAndTags parsed = titleAndTags(text, fallback);
    const QStringList cachedTags = m_tagNames.value(entry.id);
    if (parsed.title == entry.title && QSet<QString>(parsed.tags.cbegin(), parsed.tags.cend()) ==
                                           QSet<QString>(cachedTags.cbegin(), cachedTags.cend()))
        return;

    FileEntry updated = entry;
    updated.title = parsed.title;
    const EditorFile::Stamp stamp = EditorFile::stamp(pathOf(entry));
    if (stamp.exists)
        updated.lastModified = double(stamp.modifiedNanoseconds) / 1e9 - kSecondsFrom1970To2001;
    // Remembered now, so the next save compares against what is being written.
    m_entries.insert(entry.id, updated);
    m_tagNames.insert(entry.id, parsed.tags);
    if (m_open && m_open->id == entry.id)
        m_open = updated;

    const QString id = entry.id;
    const QStringList tags = parsed.tags;
    auto* watcher = new QFutureWatcher<void>(this);
    const quint64 sequence = ++m_reindexStarted;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, sequence] {
        watcher->deleteLater();
        m_reindexing.remove(sequence);
        emit reindexed(id);
        runLandedIndexWrites();
    });
    m_reindexing.insert(sequence, watcher);
    watcher->setFuture(QtConcurrent::run([db, updated, tags] {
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
    if (m_reindexing.isEmpty()) {
        then();
        return;
    }
    m_afterIndexWrites.append({m_reindexStarted, std::move(then)});
}

void MarkdownEditorSession::runLandedIndexWrites() {
    // Re-indexes end in any order; a wait is over once every one started
    // before it has ended.
    const quint64 oldestRunning =
        m_reindexing.isEmpty() ? std::numeric_limits<quint64>::max() : m_reindexing.firstKey();
    while (!m_afterIndexWrites.isEmpty() && m_afterIndexWrites.first().first < oldestRunning) {
        // Taken out first: the work may wait for index writes again.
        const std::function<void()> then = m_afterIndexWrites.takeFirst().second;
        then();
    }
}

void MarkdownEditorSession::setDirty(bool dirty) {
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged(dirty);
}

void MarkdownEditorSession::setNotice(Notice notice, const QString& text) {
    if (m_notice == notice && m_noticeText == text)
        return;
    m_notice = notice;
    m_noticeText = text;
    emit noticeChanged();
}

// ---- Formatting commands ----

bool MarkdownEditorSession::canRunCommand() const {
    return isEditable();
}

void MarkdownEditorSession::applyEdit(Range range, const QString& replacement) {
    if (!canRunCommand())
        return;
    runEdit({range, replacement});
}

void MarkdownEditorSession::runEdit(const MarkdownFormatting::Edit& edit) {
    QString& text = m_buffer.content;
    const qsizetype start = std::clamp<qsizetype>(edit.range.location, 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(edit.range.length, 0, text.size() - start);
    text.replace(start, length, edit.replacement);
    ++m_revision;
    m_lastEditRevision = m_revision;
    m_selection = Range{std::min(start + edit.replacement.size(), text.size()), 0};
    setDirty(true);
    scheduleSave(*m_open, text);
    emit editorChanged();
}

void MarkdownEditorSession::wrap(MarkdownFormatting::Wrap kind) {
    if (!canRunCommand())
        return;
    runEdit(MarkdownFormatting::wrap(kind, m_buffer.content, m_selection));
}

void MarkdownEditorSession::applyLinePrefix(const QString& prefix, const QString& placeholder) {
    if (!canRunCommand())
        return;
    runEdit(MarkdownFormatting::linePrefix(prefix, placeholder, m_buffer.content, m_selection));
}

void MarkdownEditorSession::applyHeading(int level) {
    applyLinePrefix(QString(std::clamp(level, 1, 6), u'#') + u' ', QStringLiteral("Heading"));
}

void MarkdownEditorSession::applyBulletList() {
    applyLinePrefix(QStringLiteral("- "), QStringLiteral("List item"));
}
void MarkdownEditorSession::applyNumberedList() {
    applyLinePrefix(QStringLiteral("1. "), QStringLiteral("List item"));
}
void MarkdownEditorSession::applyTask() {
    applyLinePrefix(QStringLiteral("- [ ] "), QStringLiteral("Task"));
}
void MarkdownEditorSession::applyQuote() {
    applyLinePrefix(QStringLiteral("> "), QStringLiteral("Quote"));
}

} // namespace vantle
