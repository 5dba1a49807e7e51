/*
 * Loads the file list and the folder tree for the files screen without holding up the GUI thread.
 * A reload copies what it needs, reads and filters on a worker, then comes back to swap the result
 * into the cached members and signal the views. Work can overlap, so counters noted at the start
 * decide on return whether a result still applies. Rows that the screen changes itself are written
 * straight into the cache, and that makes a running reload start over.
 */
#include "FilesScreenState.h"

#include "OffThread.h"

#include "ui/components/DestinationFolders.h"

#include "vault/FavoritesManager.h"
#include "vault/FolderManager.h"

#include <algorithm>

namespace vantle {

// ---- Loading the file data ----

void FilesScreenState::refreshFileData() {
    QList<Tag> tags;
    try {
        tags = m_store.allTags();
    } catch (const std::exception&) {
    }
    // With reloads 4 and 5 running, 4 is dropped if 5 lands first. If 4 lands first, both are
    // applied in turn.
    const quint64 sequence = ++m_snapshotsStarted;
    const quint64 entryWrites = m_entryWrites;
    auto read = m_services.readSnapshot;
    // The worker's share keeps the database object alive until the read ends.
    std::shared_ptr<DatabaseManager> db = m_store.sharedDb();
    QList<RegisteredFolder> folders = m_store.folderManager().folders();
    runOffThread(
        this,
        [read, db, folders, query = m_searchQuery, tagIds = m_filterTagIds] {
            FileDataSnapshot snapshot = read(db, folders);
            snapshot.indexFiles();
            snapshot.applyFilter(query, tagIds, folders);
            return snapshot;
        },
        [this, sequence, entryWrites, tags](FileDataSnapshot snapshot) {
            // A reload that started before one already applied carries older data.
            if (sequence < m_newestAppliedSnapshot)
                return;
            if (entryWrites != m_entryWrites) {
                // Read before the screen moved rows itself (a folder
                // rename): it would put the old paths back. The newest
                // reload reads again.
                if (sequence == m_snapshotsStarted)
                    refreshFileData();
                return;
            }
            m_newestAppliedSnapshot = sequence;
            m_cachedTagsById.clear();
            for (const Tag& tag : tags)
                m_cachedTagsById.insert(tag.id, tag);
            applySnapshot(std::move(snapshot));
        });
}

void FilesScreenState::applySnapshot(FileDataSnapshot snapshot) {
    // Compared before the swap below, which moves the new list out of the snapshot.
    const bool filesChanged = snapshot.files != m_cachedFileEntries;
    releaseOffThread(std::exchange(m_cachedFileEntries, std::move(snapshot.files)),
                     std::exchange(m_filesById, std::move(snapshot.filesById)),
                     std::exchange(m_cachedTagsByFileId, std::move(snapshot.tagsByFile)),
                     std::exchange(m_destinationTree, std::move(snapshot.destinations)),
                     std::exchange(m_searchableEntries, std::move(snapshot.searchable)));
    // A recompute still running noted the earlier number. It sees the difference when it lands and
    // filters again over the new data.
    ++m_appliedSnapshots;
    emit fileDataChanged();
    emit destinationTreeChanged();
    if (filesChanged)
        restoreSelectionOnce(m_cachedFileEntries);
    // The worker filtered already; redo it here only when the filter, the
    // tags or the folders changed since the read began.
    const bool filterStands = snapshot.filtered && snapshot.filtered->query == m_searchQuery &&
                              snapshot.filtered->tagIds == m_filterTagIds &&
                              snapshot.filtered->folders == m_store.folderManager().folders();
    if (filterStands) {
        releaseOffThread(std::exchange(m_filteredEntries, std::move(snapshot.filtered->entries)),
                         std::exchange(m_sectionsCache, std::move(snapshot.filtered->sections)));
        emit filteredEntriesChanged();
        rebuildOutline();
    } else {
        // Until that answer lands, the filtered list and the outline still show the earlier data.
        scheduleRecompute();
    }
    // The snapshot that brings a requested file opens it.
    if (m_shown)
        openPendingFile();
    // Sent after the new file data is in place: the sidebar waits for the first one before it
    // releases held typing.
    emit snapshotApplied();
}

void FilesScreenState::refreshDestinationTree() {
    const quint64 sequence = ++m_destinationsStarted;
    QList<RegisteredFolder> folders = m_store.folderManager().folders();
    runOffThread(
        this, [folders] { return buildDestinationFolders(folders); },
        [this, sequence](QList<DestinationFolder> tree) {
            // Stricter than the file reload: with requests 2 and 3 running, 2 is dropped even when
            // it lands first.
            if (sequence != m_destinationsStarted)
                return;
            m_destinationTree = std::move(tree);
            emit destinationTreeChanged();
            rebuildOutline();
        });
}

// Writes by id into the file list and the id lookup: a known file keeps its place, a new one goes
// to the end. The search entries, the filtered list and the outline are left as they are.
void FilesScreenState::updateCachedEntries(const QList<FileEntry>& entries) {
    if (entries.isEmpty())
        return;
    // A reload that noted 3 finds 4 here and discards its rows. An empty call has returned by now,
    // so it costs no reload.
    ++m_entryWrites;
    for (const FileEntry& entry : entries) {
        const auto it = std::find_if(m_cachedFileEntries.begin(), m_cachedFileEntries.end(),
                                     [&entry](const FileEntry& cached) { return cached.id == entry.id; });
        if (it != m_cachedFileEntries.end())
            *it = entry;
        else
            m_cachedFileEntries.append(entry);
        m_filesById.insert(entry.id, entry);
    }
    emit fileDataChanged();
}

} // namespace vantle
