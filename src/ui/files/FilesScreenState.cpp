#include "FilesScreenState.h"

#include "ui/components/DestinationFolders.h"
#include "OutlineRowText.h"
#include "platform/Text.h"
#include "ui/effects/ReduceMotion.h"
#include "vault/FavoritesManager.h"
#include "vault/FileActions.h"
#include "vault/FolderManager.h"
#include "vault/VaultPath.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

namespace vantle {

namespace {

QString readUtf8File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs `work` on the global pool and hands its result to `done` on the
// receiver's thread; nothing is delivered once the receiver is gone.
template <typename Work, typename Done>
void runOffThread(QObject* receiver, Work work, Done done) {
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, receiver, [watcher, done = std::move(done)]() mutable {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

FilesScreenState::FilesScreenState(BoardStore& store, FilesSceneStorage& scene, QObject* parent)
    : FilesScreenState(store, scene, Services{}, parent) {}

FilesScreenState::FilesScreenState(BoardStore& store, FilesSceneStorage& scene, Services services, QObject* parent)
    : QObject(parent), m_store(store), m_scene(scene), m_services(std::move(services)) {
    if (!m_services.readSnapshot)
        m_services.readSnapshot = &FileDataSnapshot::read;
    if (!m_services.readFile)
        m_services.readFile = &readUtf8File;
    m_loadingIndicatorTimer.setSingleShot(true);
    m_loadingIndicatorTimer.setTimerType(Qt::PreciseTimer);
    m_loadingIndicatorTimer.setInterval(loadingIndicatorDelayMs);
    connect(&m_loadingIndicatorTimer, &QTimer::timeout, this, [this] {
        if (m_loadingFileId && !m_showLoadingIndicator) {
            m_showLoadingIndicator = true;
            emit loadingChanged();
        }
    });

    connect(&store, &BoardStore::pendingFileToOpenChanged, this, [this] {
        if (m_shown)
            openPendingFile();
    });
    connect(&store, &BoardStore::pendingFileCommandChanged, this, [this] {
        if (m_shown)
            handleFileCommand();
    });
    connect(&store, &BoardStore::pendingFileSearchFocusChanged, this, [this] {
        if (m_shown)
            consumeSearchFocusRequest();
    });
    connect(&store, &BoardStore::fileDataVersionChanged, this, [this] {
        if (!m_shown)
            return;
        refreshFileData();
        openPendingFile();
    });
    // Favourites do not change what passes the filter, only the outline.
    connect(&store.favorites(), &FavoritesManager::itemsChanged, this, [this] {
        if (m_shown)
            rebuildOutline();
    });
}

FilesScreenState::~FilesScreenState() = default;

// ---- Appearing ----

void FilesScreenState::appear() {
    m_shown = true;
    if (m_expandedOutlineIds.isEmpty() && expandedFavorites())
        m_expandedOutlineIds.insert(QStringLiteral("favroot"));
    m_store.setPendingFileCommand(std::nullopt);
    refreshFileData();
    openPendingFile();
    consumeSearchFocusRequest();
}

void FilesScreenState::disappear() { m_shown = false; }

// ---- Fields ----

std::optional<QString> FilesScreenState::selectedFileId() const {
    const QVariant value = m_scene.value(QString::fromLatin1(selectedFileIdKey));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

bool FilesScreenState::expandedFavorites() const {
    const QVariant value = m_scene.value(QString::fromLatin1(expandedFavoritesKey));
    return value.isValid() ? value.toBool() : true;
}

void FilesScreenState::setSelectedFileIdValue(const std::optional<QString>& id) {
    if (id == selectedFileId())
        return;
    m_scene.setValue(QString::fromLatin1(selectedFileIdKey), id ? QVariant(*id) : QVariant());
    emit selectedFileIdChanged();
}

std::optional<FileEntry> FilesScreenState::cachedFile(const QString& id) const {
    for (const FileEntry& entry : m_cachedFileEntries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

std::optional<FileEntry> FilesScreenState::openFile() const {
    const std::optional<QString> id = selectedFileId();
    return id ? cachedFile(*id) : std::nullopt;
}

QList<Tag> FilesScreenState::activeFilterTags() const {
    QList<Tag> tags;
    for (const QString& id : m_filterTagIds) {
        const auto tag = m_cachedTagsById.constFind(id);
        if (tag != m_cachedTagsById.cend())
            tags.append(*tag);
    }
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return tags;
}

QList<Tag> FilesScreenState::allTags() const {
    QList<Tag> tags = m_cachedTagsById.values();
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return tags;
}

// ---- What the views write ----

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

void FilesScreenState::setSelectedFileIds(const QSet<QString>& ids) {
    if (ids == m_selectedFileIds)
        return;
    m_selectedFileIds = ids;
    emit selectedFileIdsChanged();
}

void FilesScreenState::setItemExpanded(const QString& itemId, bool expanded) {
    if (expanded)
        m_expandedOutlineIds.insert(itemId);
    else
        m_expandedOutlineIds.remove(itemId);
}

void FilesScreenState::setEditingOutlineItemId(const std::optional<QString>& itemId) {
    if (itemId == m_editingOutlineItemId)
        return;
    m_editingOutlineItemId = itemId;
    emit editingOutlineItemIdChanged();
}

// ---- Loading the file data ----

void FilesScreenState::refreshFileData() {
    QList<Tag> tags;
    try {
        tags = m_store.allTags();
    } catch (const std::exception&) {
    }
    const quint64 sequence = ++m_snapshotsStarted;
    auto read = m_services.readSnapshot;
    std::shared_ptr<DatabaseManager> db = m_store.sharedDb();
    QList<RegisteredFolder> folders = m_store.folderManager().folders();
    runOffThread(
        this,
        [read, db, folders, query = m_searchQuery, tagIds = m_filterTagIds] {
            FileDataSnapshot snapshot = read(db, folders);
            snapshot.applyFilter(query, tagIds, folders);
            return snapshot;
        },
        [this, sequence, tags](FileDataSnapshot snapshot) {
            // A reload that started before one already applied carries older data.
            if (sequence < m_newestAppliedSnapshot)
                return;
            m_newestAppliedSnapshot = sequence;
            m_cachedTagsById.clear();
            for (const Tag& tag : tags)
                m_cachedTagsById.insert(tag.id, tag);
            applySnapshot(std::move(snapshot));
        });
}

void FilesScreenState::applySnapshot(FileDataSnapshot snapshot) {
    const bool filesChanged = snapshot.files != m_cachedFileEntries;
    m_cachedFileEntries = std::move(snapshot.files);
    m_cachedTagsByFileId = std::move(snapshot.tagsByFile);
    m_destinationTree = std::move(snapshot.destinations);
    m_searchableEntries = std::move(snapshot.searchable);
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
        m_filteredEntries = std::move(snapshot.filtered->entries);
        m_sectionsCache = std::move(snapshot.filtered->sections);
        emit filteredEntriesChanged();
        rebuildOutline();
    } else {
        scheduleRecompute();
    }
    // The snapshot that brings a requested file opens it.
    if (m_shown)
        openPendingFile();
    emit snapshotApplied();
}

void FilesScreenState::refreshDestinationTree() {
    const quint64 sequence = ++m_destinationsStarted;
    QList<RegisteredFolder> folders = m_store.folderManager().folders();
    runOffThread(
        this, [folders] { return buildDestinationFolders(folders); },
        [this, sequence](QList<DestinationFolder> tree) {
            if (sequence != m_destinationsStarted)
                return;
            m_destinationTree = std::move(tree);
            emit destinationTreeChanged();
            rebuildOutline();
        });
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
            m_filteredEntries = std::move(result.first);
            m_sectionsCache = std::move(result.second);
            m_recomputesApplied = sequence;
            emit filteredEntriesChanged();
            rebuildOutline();
        });
}

void FilesScreenState::recomputeFilteredEntries() {
    m_recomputesApplied = ++m_recomputesStarted; // a pending off-thread result is now stale
    m_filteredEntries = filterEntries(m_searchableEntries, m_cachedTagsByFileId, m_searchQuery, m_filterTagIds);
    m_sectionsCache = buildSections(m_filteredEntries, m_store.folderManager().folders());
    emit filteredEntriesChanged();
    rebuildOutline();
}

void FilesScreenState::rebuildOutline() {
    QHash<QString, FileEntry> filesById;
    filesById.reserve(m_cachedFileEntries.size());
    for (const FileEntry& entry : m_cachedFileEntries)
        filesById.insert(entry.id, entry);
    QHash<QString, RegisteredFolder> foldersByPath;
    for (const RegisteredFolder& folder : m_store.folderManager().folders())
        foldersByPath.insert(folder.path, folder);
    m_outline = buildOutline(m_sectionsCache, m_destinationTree, m_store.favorites().items(), filesById,
                             foldersByPath, m_outline.index);
    ++m_outlineRevision;
    emit outlineChanged(m_outlineRevision);
}

// ---- Selection ----

void FilesScreenState::selectFile(const FileEntry& entry) {
    const quint64 generation = ++m_loadGeneration;
    setSelectedFileIdValue(entry.id);
    setSelectedFileIds({entry.id});
    setLoadingFile(entry.id);
    m_openFileText.clear();
    emit openFileTextChanged();
    auto read = m_services.readFile;
    const QString path = absolutePath(entry);
    const QString id = entry.id;
    runOffThread(
        this, [read, path] { return read(path); },
        [this, generation, id](QString text) {
            if (generation != m_loadGeneration || selectedFileId() != id)
                return;
            m_openFileText = std::move(text);
            setLoadingFile(std::nullopt);
            emit openFileTextChanged();
        });
}

void FilesScreenState::setLoadingFile(const std::optional<QString>& fileId) {
    m_loadingIndicatorTimer.stop();
    m_loadingFileId = fileId;
    if (fileId) {
        m_loadingIndicatorTimer.start();
    } else if (m_showLoadingIndicator) {
        m_showLoadingIndicator = false;
        emit loadingChanged();
        return;
    }
    emit loadingChanged();
}

void FilesScreenState::revealInOutline(const FileEntry& entry) {
    m_expandedOutlineIds.insert(QStringLiteral("root:") + entry.folderPath);
    const qsizetype slash = entry.relativePath.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        QString path = entry.folderPath;
        for (const QString& piece : entry.relativePath.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + piece;
            m_expandedOutlineIds.insert(QStringLiteral("dir:") + path);
        }
    }
    setSelectedFileIds({entry.id});
    ++m_outlineRevision;
    emit outlineChanged(m_outlineRevision);
}

std::optional<RegisteredFolder> FilesScreenState::registeredFolder(const QString& path) const {
    for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
        if (folder.path == path || path.startsWith(folder.path + QLatin1Char('/')))
            return folder;
    }
    return std::nullopt;
}

// ---- The store's requests ----

void FilesScreenState::handleFileCommand() {
    const std::optional<BoardStore::FileCommand> command = m_store.pendingFileCommand();
    if (!command)
        return;
    m_store.setPendingFileCommand(std::nullopt);
    using Kind = BoardStore::FileCommand::Kind;
    switch (command->kind) {
    case Kind::rename:
        if (m_selectedFileIds.size() == 1) {
            setEditingOutlineItemId(QStringLiteral("file:") + *m_selectedFileIds.cbegin());
            ++m_outlineRevision;
            emit outlineChanged(m_outlineRevision);
        }
        break;
    case Kind::trash: {
        QList<FileEntry> doomed;
        for (const FileEntry& entry : m_cachedFileEntries) {
            if (m_selectedFileIds.contains(entry.id))
                doomed.append(entry);
        }
        if (m_operations.trashFile) {
            for (const FileEntry& entry : doomed)
                m_operations.trashFile(entry);
        }
        break;
    }
    case Kind::reveal:
        if (m_selectedFileIds.size() == 1) {
            if (const std::optional<FileEntry> entry = cachedFile(*m_selectedFileIds.cbegin()))
                revealInFileManager(*entry);
        }
        break;
    case Kind::newFolder: {
        std::optional<QString> directory;
        for (const QString& id : m_selectedFileIds) {
            if (const std::optional<FileEntry> entry = cachedFile(id)) {
                directory = fileDirectory(*entry);
                break;
            }
        }
        if (!directory && !m_store.folderManager().folders().isEmpty())
            directory = m_store.folderManager().folders().first().path;
        if (directory && m_operations.createFolderInDirectory)
            m_operations.createFolderInDirectory(*directory);
        break;
    }
    }
}

void FilesScreenState::openPendingFile() {
    const std::optional<QString> id = m_store.pendingFileToOpen();
    if (!id)
        return;
    const std::optional<FileEntry> entry = cachedFile(*id);
    if (!entry)
        return;
    selectFile(*entry);
    revealInOutline(*entry);
    m_store.setPendingFileToOpen(std::nullopt);
}

void FilesScreenState::consumeSearchFocusRequest() {
    const quint64 token = m_store.pendingFileSearchFocus();
    if (token == m_lastConsumedSearchFocusToken)
        return;
    m_lastConsumedSearchFocusToken = token;
    QTimer::singleShot(0, this, [this] { setSearchFieldFocused(true); });
}

void FilesScreenState::restoreSelectionOnce(const QList<FileEntry>& files) {
    if (m_didRestoreSelectionExpansion || files.isEmpty())
        return;
    m_didRestoreSelectionExpansion = true;
    const std::optional<QString> id = selectedFileId();
    if (!id)
        return;
    for (const FileEntry& entry : files) {
        if (entry.id == *id) {
            selectFile(entry);
            revealInOutline(entry);
            return;
        }
    }
}

void FilesScreenState::renameFromSearchResult(const FileEntry& entry) {
    setSearchQuery(QString());
    revealInOutline(entry);
    setEditingOutlineItemId(QStringLiteral("file:") + entry.id);
}

void FilesScreenState::closeOpenFile(const QString& fileId) {
    if (selectedFileId() != fileId)
        return;
    ++m_loadGeneration; // a read still running no longer applies
    setSelectedFileIdValue(std::nullopt);
    setLoadingFile(std::nullopt);
    m_openFileText.clear();
    emit openFileTextChanged();
}

void FilesScreenState::updateCachedEntries(const QList<FileEntry>& entries) {
    if (entries.isEmpty())
        return;
    for (const FileEntry& entry : entries) {
        const auto it = std::find_if(m_cachedFileEntries.begin(), m_cachedFileEntries.end(),
                                     [&entry](const FileEntry& cached) { return cached.id == entry.id; });
        if (it != m_cachedFileEntries.end())
            *it = entry;
        else
            m_cachedFileEntries.append(entry);
    }
    emit fileDataChanged();
}

void FilesScreenState::applyOutlineState() {
    ++m_outlineRevision;
    emit outlineChanged(m_outlineRevision);
}

bool FilesScreenState::reducesMotion() const {
    return m_services.reduceMotion ? m_services.reduceMotion() : ReduceMotion::shared().isOn();
}

void FilesScreenState::glyphTapped() {
    ++m_glyphTapCount;
    if (reducesMotion())
        return;
    ++m_glyphJumpTick;
    emit glyphJumped();
    if (m_glyphTapCount % 5 == 0) {
        ++m_glyphSprayTick;
        emit glyphSprayed();
    }
}

} // namespace vantle
