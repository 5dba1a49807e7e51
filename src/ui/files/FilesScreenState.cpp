/*
 * Keeps the files screen's state and takes the store's requests for it. Store signals lead to
 * handlers that act only while the screen is shown; appear() catches up on a file or search focus
 * requested in the meantime. The handlers resolve ids against the cached entries, then change the
 * selection or outline, or pass the work to the operations the shell supplied. Views learn of
 * changes through signals, and the outline view also through a revision number that grows with
 * each request to apply state.
 */
#include "FilesScreenState.h"

#include "OutlineRowText.h"

#include "platform/Text.h"
#include "ui/effects/ReduceMotion.h"
#include "vault/FavoritesManager.h"
#include "vault/FileActions.h"
#include "vault/FolderManager.h"
#include "vault/VaultPath.h"

#include <QFile>

#include <algorithm>

namespace vantle {

namespace {

QString readUtf8File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

FilesScreenState::FilesScreenState(BoardStore& store, FilesSceneStorage& scene, QObject* parent)
    : FilesScreenState(store, scene, Services{}, parent) {}

FilesScreenState::FilesScreenState(BoardStore& store, FilesSceneStorage& scene, Services services,
                                   QObject* parent)
    : QObject(parent), m_store(store), m_scene(scene), m_services(std::move(services)) {
    // A caller may pass Services with empty functions, and calling an empty std::function throws,
    // so both readers get a default here. reduceMotion may stay empty because reducesMotion()
    // checks it.
    if (!m_services.readSnapshot)
        m_services.readSnapshot = &FileDataSnapshot::read;
    if (!m_services.readFile)
        m_services.readFile = &readUtf8File;
    m_loadingIndicatorTimer.setSingleShot(true);
    m_loadingIndicatorTimer.setTimerType(Qt::PreciseTimer);
    m_loadingIndicatorTimer.setInterval(loadingIndicatorDelayMs);
    connect(&m_loadingIndicatorTimer, &QTimer::timeout, this, [this] {
        // The load may have ended by the time the timer fires; with no file loading, the indicator
        // stays hidden.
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
        // The reload finishes later, so the call after it still searches the entries cached now. A
        // file that only the new data names stays pending.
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
    // Only an empty expansion set is filled, so coming back to the screen keeps the rows the user
    // had open.
    if (m_expandedOutlineIds.isEmpty() && expandedFavorites())
        m_expandedOutlineIds.insert(QStringLiteral("favroot"));
    m_store.setPendingFileCommand(std::nullopt);
    refreshFileData();
    openPendingFile();
    consumeSearchFocusRequest();
}

void FilesScreenState::disappear() {
    m_shown = false;
}

// ---- Fields ----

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
        // Ids without a known tag are skipped, so the list can be shorter than the filter set.
        const auto tag = m_cachedTagsById.constFind(id);
        if (tag != m_cachedTagsById.cend())
            tags.append(*tag);
    }
    return sortedByName(tags);
}

QList<Tag> FilesScreenState::allTags() const {
    return sortedByName(m_cachedTagsById.values());
}

QList<Tag> sortedByName(QList<Tag> tags) {
    // Names that differ only in case compare equal and keep their input order.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) {
        return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return tags;
}

// ---- What the views write ----

void FilesScreenState::setItemExpanded(const QString& itemId, bool expanded) {
    // No signal goes out, since the outline view reports its own change here; applyOutlineState()
    // is the way to push expansion to the view.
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

// ---- The store's requests ----

void FilesScreenState::handleFileCommand() {
    const std::optional<BoardStore::FileCommand> command = m_store.pendingFileCommand();
    if (!command)
        return;
    // Cleared before acting, so a command runs once and a nested call finds nothing to do. The
    // local copy stays valid.
    m_store.setPendingFileCommand(std::nullopt);
    using Kind = BoardStore::FileCommand::Kind;
    switch (command->kind) {
    case Kind::rename:
        if (m_selectedFileIds.size() == 1) {
            setEditingOutlineItemId(QStringLiteral("file:") + *m_selectedFileIds.cbegin());
            // Raised even when this row was already marked for editing, a case in which the setter
            // returns without a signal.
            ++m_outlineRevision;
            emit outlineChanged(m_outlineRevision);
        }
        break;
    case Kind::trash: {
        // The entries are copied out first, so an operation that changes the cached list cannot
        // disturb the loop.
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
        // The first selected file found in the cache decides the directory; a QSet has no fixed
        // order. With none found, the first registered folder is used.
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
    // The request is left in the store when the file is not cached yet, so a later call can still
    // open it.
    if (!entry)
        return;
    selectFile(*entry);
    revealInOutline(*entry);
    m_store.setPendingFileToOpen(std::nullopt);
}

void FilesScreenState::consumeSearchFocusRequest() {
    const quint64 token = m_store.pendingFileSearchFocus();
    // The token is compared with the last one taken, so each request counts once. Both start from
    // the stored 0, which therefore means no request.
    if (token == m_lastConsumedSearchFocusToken)
        return;
    m_lastConsumedSearchFocusToken = token;
    // Waits for the next pass of the event loop, so focus is asked for after the current handler
    // has finished. With this as context, the call is dropped if the state is destroyed first.
    QTimer::singleShot(0, this, [this] {
        setSearchFieldFocused(true);
        emit searchFocusRequested();
    });
}

void FilesScreenState::applyOutlineState() {
    ++m_outlineRevision;
    emit outlineChanged(m_outlineRevision);
}

bool FilesScreenState::reducesMotion() const {
    // A supplied function wins over the shared setting.
    return m_services.reduceMotion ? m_services.reduceMotion() : ReduceMotion::shared().isOn();
}

void FilesScreenState::glyphTapped() {
    ++m_glyphTapCount;
    if (reducesMotion())
        return;
    ++m_glyphJumpTick;
    emit glyphJumped();
    // Taps count even while motion is reduced, but ticks do not. After four such taps, a fifth
    // with motion allowed makes the count 5 and the jump tick 1, and also sprays.
    if (m_glyphTapCount % 5 == 0) {
        ++m_glyphSprayTick;
        emit glyphSprayed();
    }
}

} // namespace vantle
