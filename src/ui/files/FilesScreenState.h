#pragma once

#include "FileDataSnapshot.h"
#include "FilesFilter.h"
#include "FilesSceneStorage.h"

#include "store/BoardStore.h"
#include "vault/DestinationFolder.h"
#include "vault/FileOutlineModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

// The file and folder operations the screen hands its commands to. Each is
// optional: an empty one leaves the command without effect.
struct FilesOperations {
    std::function<void(const FileEntry&)> trashFile;
    std::function<void(const QString& directory)> createFolderInDirectory;
    std::function<void(const QString& directory)> createUntitledFile;
    std::function<void(const FileEntry&, const QString& directory)> moveFile;
    std::function<void(const QList<QUrl>&, const QString& directory)> importFiles;
    std::function<void(const FileOutlineItem&, const QString& name)> commitRename;
    std::function<void(const RegisteredFolder&)> removeRootFromSidebar;
    std::function<void(const RegisteredFolder&)> trashRootFolder;
    std::function<void(const FileEntry&)> shareFile;
    std::function<void(const Tag&, const QList<FileEntry>&)> tagFiles;
};

// Tags by name, in the user's language, case ignored.
QList<Tag> sortedByName(QList<Tag> tags);

// Everything the files screen knows: the indexed files and tags, the search
// and tag filter, the sidebar outline with its expansion and selection, the
// open file and its loading state, and how the store's requests for the
// screen are taken. No widgets; lives on the GUI thread. Reads of the
// database and the disk run off it and come back in order.
class FilesScreenState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* selectedFileIdKey = "filesView.selectedFileId";
    static constexpr const char* expandedFavoritesKey = "filesView.expandedFavorites";
    static constexpr int loadingIndicatorDelayMs = 200;

    struct Services {
        // The reload's read, run on a worker thread.
        std::function<FileDataSnapshot(const std::shared_ptr<DatabaseManager>&,
                                       const QList<RegisteredFolder>&)>
            readSnapshot = &FileDataSnapshot::read;
        // The open file's text, run on a worker thread; empty when unreadable.
        std::function<QString(const QString& path)> readFile;
        // Whether playful effects should be skipped.
        std::function<bool()> reduceMotion;
    };

    FilesScreenState(BoardStore& store, FilesSceneStorage& scene, Services services,
                     QObject* parent = nullptr);
    FilesScreenState(BoardStore& store, FilesSceneStorage& scene, QObject* parent = nullptr);
    ~FilesScreenState() override;

    BoardStore& store() const { return m_store; }
    FilesOperations& operations() { return m_operations; }

    // ---- The screen comes and goes ----
    // On appear: the favourites section opens when nothing is expanded, a
    // pending file command is dropped, the data reloads, a pending file
    // opens, a search-focus request is taken. The store's requests are
    // followed only while shown.
    void appear();
    void disappear();
    bool isShown() const { return m_shown; }

    // ---- Fields ----
    std::optional<QString> selectedFileId() const;
    bool expandedFavorites() const;
    const QSet<QString>& selectedFileIds() const { return m_selectedFileIds; }
    const QSet<QString>& expandedOutlineIds() const { return m_expandedOutlineIds; }
    const QList<FileOutlineItemPtr>& outlineRoots() const { return m_outline.roots; }
    const OutlineIndex& outlineIndex() const { return m_outline.index; }
    quint64 outlineRevision() const { return m_outlineRevision; }
    const std::optional<QString>& editingOutlineItemId() const { return m_editingOutlineItemId; }
    // The outline row that takes the keys once it shows (a folder just
    // renamed is a new row); cleared by the outline when it gets there.
    const std::optional<QString>& keysRowId() const { return m_keysRowId; }
    void setKeysRowId(const std::optional<QString>& itemId) { m_keysRowId = itemId; }
    const QString& searchQuery() const { return m_searchQuery; }
    const QSet<QString>& filterTagIds() const { return m_filterTagIds; }
    const QList<FileEntry>& cachedFileEntries() const { return m_cachedFileEntries; }
    const QHash<QString, QList<Tag>>& cachedTagsByFileId() const { return m_cachedTagsByFileId; }
    const QHash<QString, Tag>& cachedTagsById() const { return m_cachedTagsById; }
    const QList<FileEntry>& filteredEntries() const { return m_filteredEntries; }
    const QList<FolderSection>& sectionsCache() const { return m_sectionsCache; }
    const QList<DestinationFolder>& destinationTree() const { return m_destinationTree; }
    const std::optional<QString>& loadingFileId() const { return m_loadingFileId; }
    bool showLoadingIndicator() const { return m_showLoadingIndicator; }
    bool searchFieldFocused() const { return m_searchFieldFocused; }
    int glyphJumpTick() const { return m_glyphJumpTick; }
    int glyphSprayTick() const { return m_glyphSprayTick; }
    int glyphTapCount() const { return m_glyphTapCount; }
    // The open file's text as last read.
    const QString& openFileText() const { return m_openFileText; }
    // The file the detail pane shows: the selected id among the cached files.
    std::optional<FileEntry> openFile() const;
    // A file is selected (the one open last time) and the file data that
    // names it has not arrived yet.
    bool awaitsOpenFile() const { return m_appliedSnapshots == 0 && selectedFileId().has_value(); }
    std::optional<FileEntry> cachedFile(const QString& id) const;
    // Tags of the filter that exist, by name (case ignored).
    QList<Tag> activeFilterTags() const;
    // Every tag of the board as last read, by name.
    QList<Tag> allTags() const;

    // ---- What the views write ----
    void setSearchQuery(const QString& query);
    // Empties the search inside the sidebar animation: the clear button,
    // Escape and a rename from a result, but not typing.
    void clearSearchAnimated();
    // Whether the search change being reported now is one of those.
    bool isSearchChangeAnimated() const { return m_searchChangeAnimated; }
    void setFilterTagIds(const QSet<QString>& ids);
    void toggleFilterTag(const QString& tagId);
    void setSearchFieldFocused(bool focused);
    // The outline's own selection and expansion, written back.
    void setSelectedFileIds(const QSet<QString>& ids);
    void setItemExpanded(const QString& itemId, bool expanded);
    void setEditingOutlineItemId(const std::optional<QString>& itemId);

    // ---- Operations ----
    // Reads files, tags and the folder tree off the GUI thread; snapshots
    // are applied in the order their reads were started, an older one
    // arriving late is dropped.
    void refreshFileData();
    void refreshDestinationTree();
    // At once, on the GUI thread.
    void recomputeFilteredEntries();
    // The results of the query as it stands, for keys that act on them
    // before the worker has answered; the worker still brings the outline.
    void settleFilteredEntries();
    void rebuildOutline();
    void selectFile(const FileEntry& entry);
    void setLoadingFile(const std::optional<QString>& fileId);
    // The open file's editor reads it and tells here which file it is
    // loading, if any; from the first call on the screen reads nothing itself.
    void followEditorLoad(const std::optional<QString>& loadingFileId);
    void revealInOutline(const FileEntry& entry);
    // The open file is to be typed into: its editor takes the keys once
    // the text is in, the caret where the body starts.
    void giveEditorKeys(const QString& fileId) { emit editorKeysRequested(fileId); }
    std::optional<RegisteredFolder> registeredFolder(const QString& path) const;
    void handleFileCommand();
    void openPendingFile();
    void consumeSearchFocusRequest();
    void restoreSelectionOnce(const QList<FileEntry>& files);
    // A search result's rename: back to the outline with the file's rename
    // field open.
    void renameFromSearchResult(const FileEntry& entry);
    void glyphTapped();

    // ---- What the file operations change at once ----
    // Closes the open file when it is this one (selection, text, loading).
    void closeOpenFile(const QString& fileId);
    // Puts changed entries (same ids, new paths) in place of the cached ones,
    // and adds those not cached yet; the next reload brings the rest.
    void updateCachedEntries(const QList<FileEntry>& entries);
    // Makes the outline view apply the expansion and rename state as it is.
    void applyOutlineState();

    // The number of snapshots and filter results applied; for tests and
    // benchmarks.
    int appliedSnapshots() const { return m_appliedSnapshots; }
    // Whether a filter result is still being computed.
    bool isFiltering() const { return m_recomputesApplied != m_recomputesStarted; }

signals:
    void fileDataChanged();
    void filteredEntriesChanged();
    void outlineChanged(quint64 revision);
    void destinationTreeChanged();
    void selectedFileIdChanged();
    // A file was chosen (a row, a search result), also the one already open.
    void fileChosen(const QString& fileId);
    void selectedFileIdsChanged();
    void loadingChanged();
    void openFileTextChanged();
    void searchQueryChanged();
    void filterTagIdsChanged();
    void searchFieldFocusChanged(bool focused);
    // A command asked for the search field (shown now, or focused already):
    // the keys typed since are its.
    void searchFocusRequested();
    void editingOutlineItemIdChanged();
    void editorKeysRequested(const QString& fileId);
    void glyphJumped();
    void glyphSprayed();
    void snapshotApplied();

private:
    void applySnapshot(FileDataSnapshot snapshot);
    // The filter for a new query or tag set, computed off the GUI thread.
    void scheduleRecompute();
    void setSelectedFileIdValue(const std::optional<QString>& id);
    bool reducesMotion() const;

    BoardStore& m_store;
    FilesSceneStorage& m_scene;
    Services m_services;
    FilesOperations m_operations;
    bool m_shown = false;

    QSet<QString> m_selectedFileIds;
    QSet<QString> m_expandedOutlineIds;
    Outline m_outline;
    quint64 m_outlineRevision = 0;
    std::optional<QString> m_editingOutlineItemId;
    std::optional<QString> m_keysRowId;
    QString m_searchQuery;
    bool m_searchChangeAnimated = false;
    QSet<QString> m_filterTagIds;
    bool m_searchFieldFocused = false;
    quint64 m_lastConsumedSearchFocusToken = 0;
    bool m_didRestoreSelectionExpansion = false;

    QList<FileEntry> m_cachedFileEntries;
    QHash<QString, FileEntry> m_filesById;
    QHash<QString, QList<Tag>> m_cachedTagsByFileId;
    QHash<QString, Tag> m_cachedTagsById;
    QList<SearchableEntry> m_searchableEntries;
    QList<FileEntry> m_filteredEntries;
    QList<FolderSection> m_sectionsCache;
    QList<DestinationFolder> m_destinationTree;

    std::optional<QString> m_loadingFileId;
    bool m_showLoadingIndicator = false;
    QTimer m_loadingIndicatorTimer;
    quint64 m_loadGeneration = 0;
    // Changes of entries the screen made itself; a reload read before one
    // is not applied.
    quint64 m_entryWrites = 0;
    bool m_editorLoads = false;
    QString m_openFileText;

    quint64 m_snapshotsStarted = 0;
    quint64 m_newestAppliedSnapshot = 0;
    int m_appliedSnapshots = 0;
    quint64 m_destinationsStarted = 0;
    quint64 m_recomputesStarted = 0;
    quint64 m_recomputesApplied = 0;
    quint64 m_recomputeSettled = 0; // the request whose results were filtered here

    int m_glyphJumpTick = 0;
    int m_glyphSprayTick = 0;
    int m_glyphTapCount = 0;
};

} // namespace vantle
