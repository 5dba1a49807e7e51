#include "FilesScreenState.h"

#include "OffThread.h"

#include "vault/FavoritesManager.h"
#include "vault/FolderManager.h"

namespace vantle {

// ---- Search and tag filter ----

void FilesScreenState::setSearchQuery(const QString& query) {
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
    scheduleRecompute();
}

void FilesScreenState::setFilterTagIds(const QSet<QString>& ids) {
    if (ids == m_filterTagIds)
        return;
    m_filterTagIds = ids;
    emit filterTagIdsChanged();
    scheduleRecompute();
}

void FilesScreenState::toggleFilterTag(const QString& tagId) {
    QSet<QString> ids = m_filterTagIds;
    if (!ids.remove(tagId))
        ids.insert(tagId);
    setFilterTagIds(ids);
}

void FilesScreenState::setSearchFieldFocused(bool focused) {
    if (focused == m_searchFieldFocused)
        return;
    m_searchFieldFocused = focused;
    emit searchFieldFocusChanged(focused);
}

void FilesScreenState::scheduleRecompute() {
    // Filtering 10,000 files and building their folder trees runs off the
    // GUI thread; only the newest request is applied, and only over the
    // data it was computed from.
    const quint64 sequence = ++m_recomputesStarted;
    const quint64 data = m_appliedSnapshots;
    runOffThread(
        this,
        [searchable = m_searchableEntries, tags = m_cachedTagsByFileId, query = m_searchQuery,
         tagIds = m_filterTagIds, folders = m_store.folderManager().folders()] {
            QList<FileEntry> entries = filterEntries(searchable, tags, query, tagIds);
            QList<FolderSection> sections = buildSections(entries, folders);
            return std::make_pair(std::move(entries), std::move(sections));
        },
        [this, sequence, data](std::pair<QList<FileEntry>, QList<FolderSection>> result) {
            if (sequence != m_recomputesStarted)
                return;
            if (data != quint64(m_appliedSnapshots)) {
                recomputeFilteredEntries();
                return;
            }
            releaseOffThread(std::exchange(m_filteredEntries, std::move(result.first)),
                             std::exchange(m_sectionsCache, std::move(result.second)));
            m_recomputesApplied = sequence;
            emit filteredEntriesChanged();
            rebuildOutline();
        });
}

void FilesScreenState::recomputeFilteredEntries() {
    m_recomputesApplied = ++m_recomputesStarted; // a pending off-thread result is now stale
    m_filteredEntries =
        filterEntries(m_searchableEntries, m_cachedTagsByFileId, m_searchQuery, m_filterTagIds);
    m_sectionsCache = buildSections(m_filteredEntries, m_store.folderManager().folders());
    emit filteredEntriesChanged();
    rebuildOutline();
}

void FilesScreenState::settleFilteredEntries() {
    if (!isFiltering() || m_recomputeSettled == m_recomputesStarted)
        return;
    m_recomputeSettled = m_recomputesStarted;
    // The worker's answer for this request holds the same files: the list
    // that shows them keeps its rows then.
    releaseOffThread(std::exchange(
        m_filteredEntries, filterEntries(m_searchableEntries, m_cachedTagsByFileId, m_searchQuery, m_filterTagIds)));
    emit filteredEntriesChanged();
}

void FilesScreenState::rebuildOutline() {
    QHash<QString, RegisteredFolder> foldersByPath;
    for (const RegisteredFolder& folder : m_store.folderManager().folders())
        foldersByPath.insert(folder.path, folder);
    Outline replaced =
        std::exchange(m_outline, buildOutline(m_sectionsCache, m_destinationTree, m_store.favorites().items(),
                                              m_filesById, foldersByPath, m_outline.index));
    ++m_outlineRevision;
    // A view's indexes point at the old items until it has reset to the
    // new ones: they go only after that.
    emit outlineChanged(m_outlineRevision);
    releaseOffThread(std::move(replaced));
}

void FilesScreenState::clearSearchAnimated() {
    m_searchChangeAnimated = true;
    setSearchQuery(QString());
    m_searchChangeAnimated = false;
}

void FilesScreenState::renameFromSearchResult(const FileEntry& entry) {
    clearSearchAnimated();
    revealInOutline(entry);
    setEditingOutlineItemId(QStringLiteral("file:") + entry.id);
}

} // namespace vantle
