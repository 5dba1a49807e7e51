/*
 * Builds the files screen and connects its parts: one state object, the file operations over it,
 * and a splitter holding the sidebar and the detail column. Requests from either pane come back
 * here as callbacks or signals and go on to the state's operations, the store or the other pane.
 * The outline rows get their own set of callbacks from rowActions, which lead to the same places.
 * The state is made before the operations and panes that refer to it and is destroyed after them.
 * Showing and hiding the widget tells the state when the screen appears and disappears.
 */
#include "FilesView.h"

#include "FileHeaderBar.h"
#include "FileOperations.h"
#include "FileTreeOutlineView.h"
#include "FilesDetailPane.h"
#include "FilesScreenState.h"
#include "FilesSidebarPane.h"
#include "OutlineRowActions.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/FolderChooser.h"
#include "ui/components/Theme.h"
#include "ui/components/TypingHold.h"
#include "vault/FavoritesManager.h"
#include "vault/FolderManager.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QSplitter>

namespace vantle {

// Delegates first, then builds, so that build runs once in both cases. Without a `scene` the other
// constructor receives a new in-memory storage, owns it and builds on it. With one it receives
// null and builds nothing, and the body here builds on the window's storage instead.
FilesView::FilesView(BoardStore& store, FilesSceneStorage* scene, QWidget* parent)
    : FilesView(store, scene ? nullptr : std::make_unique<MemorySceneStorage>(), parent) {
    if (scene)
        build(*scene);
}

FilesView::FilesView(BoardStore& store, std::unique_ptr<FilesSceneStorage> scene, QWidget* parent)
    : QWidget(parent), m_store(store), m_ownScene(std::move(scene)) {
    // Null here means the delegating constructor has a window storage at hand and calls build
    // itself.
    if (m_ownScene)
        build(*m_ownScene);
}

// Creation order matters: the operations and both panes take a reference to the state, and
// rowActions copies the pointers to the state and the operations, so both must be set before it is
// called.
void FilesView::build(FilesSceneStorage& scene) {
    BoardStore& store = m_store;
    m_state = std::make_unique<FilesScreenState>(store, scene);
    m_operations = new FileOperations(*m_state, this);
    m_operations->install();
    setAccessibleName(QStringLiteral("Files"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle stops at a pane's minimum size instead of folding the pane away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_sidebar = new FilesSidebarPane(*m_state, m_splitter);
    m_detail = new FilesDetailPane(*m_state, m_splitter);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    // Extra width goes to the detail column when the window grows; the sidebar keeps the width it
    // was given.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({FilesSidebarPane::kIdealWidth, 10000});
    // The line between the panes, dragged to resize the sidebar.
    AccessibleRole::set(m_splitter->handle(1), QAccessible::Separator);
    layout->addWidget(m_splitter);

    m_detail->headerBar()->setOperations(m_operations);
    connect(m_operations, &FileOperations::shareRequested, this,
            [this] { m_detail->headerBar()->showSharePopover(); });
    m_sidebar->outline()->setRowActions(rowActions());
    // The operation is looked up at the time of the drop, not captured now, and a drop does
    // nothing while it is unset. Files move one call at a time, in the order of the list.
    m_sidebar->outline()->onMoveFiles = [this](const QList<FileEntry>& files, const QString& directory) {
        if (!m_state->operations().moveFile)
            return;
        for (const FileEntry& file : files)
            m_state->operations().moveFile(file, directory);
    };
    m_sidebar->outline()->onImportURLs = [this](const QList<QUrl>& urls, const QString& directory) {
        if (m_state->operations().importFiles)
            m_state->operations().importFiles(urls, directory);
    };
    m_sidebar->onAddFolder = [this] { addFolder(); };
    m_sidebar->shareContent = [this](const FileEntry& entry) { return m_detail->headerBar()->makeShareContent(entry); };
    m_sidebar->onCreateFile = [this](const QString& directory) { createFile(directory); };
    m_detail->onAddFolder = [this] { addFolder(); };
    m_detail->onCreateFile = [this](const QString& directory) { createFile(directory); };
    // The keys stay on this screen, in its list of files, not on a control
    // of the empty pane that leaves it (Space would press "Back to Board").
    // Checked once the change in hand is done: a note renamed outside goes
    // and comes back in one change, and keeps the keys.
    connect(m_detail, &FilesDetailPane::openFileKeysLost, this, [this] {
        // The queued call runs after the current change has returned to the event loop, so
        // showsOpenFile is asked about the settled state. With `this` as context, the call is
        // dropped if the view is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_detail->showsOpenFile())
                    m_sidebar->outline()->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    });

    // A folder added or removed changes the sections and the destination tree.
    connect(&store.folderManager(), &FolderManager::foldersChanged, this, [this] {
        if (m_state->isShown())
            m_state->refreshFileData();
    });
}

// Without this loop the QObject base would delete the children after the members, so after
// m_state. The first child is fetched anew each time because a deleted child takes itself out of
// the list.
FilesView::~FilesView() {
    // The panes and operations use the state: they go before it (a focused
    // search field still tells the state it lost the focus as it goes).
    while (!children().isEmpty())
        delete children().first();
}

void FilesView::setEditorWidget(QWidget* editor) {
    m_detail->setEditorWidget(editor);
}

// The callbacks hold plain pointers to the state, the favorites, the operations and this view, so
// they must not be called once the view is gone. The operations of the state are tested at each
// call, which lets them be set or replaced later.
OutlineRowActions FilesView::rowActions() {
    FilesScreenState* state = m_state.get();
    FavoritesManager* favorites = &m_store.favorites();
    // Builds a new list in the order of the cached entries, not in the order of selection. A
    // selected id without a cached entry drops out.
    auto selectedFiles = [state] {
        QList<FileEntry> files;
        for (const FileEntry& entry : state->cachedFileEntries()) {
            if (state->selectedFileIds().contains(entry.id))
                files.append(entry);
        }
        return files;
    };
    OutlineRowActions a;
    a.openFile = [state](const FileEntry& e) { state->selectFile(e); };
    a.commitRename = [state](const FileOutlineItem& item, const QString& name) {
        if (state->operations().commitRename)
            state->operations().commitRename(item, name);
        // Editing ends even when no rename operation is set, so the row does not stay in its edit
        // field.
        state->setEditingOutlineItemId(std::nullopt);
    };
    FileOperations* ops = m_operations;
    a.beginRename = [ops](const FileOutlineItem& item) { ops->beginRename(item); };
    a.cancelRename = [ops] { ops->cancelRename(); };
    a.trashFile = [state](const FileEntry& e) {
        if (state->operations().trashFile)
            state->operations().trashFile(e);
    };
    a.toggleFileFavorite = [favorites](const FileEntry& e) { favorites->toggleFile(e.id); };
    a.isFileFavorited = [favorites](const FileEntry& e) { return favorites->isFavoriteFile(e.id); };
    a.shareFile = [state](const FileEntry& e) {
        // The selection comes first, so that the share operation starts with this file already
        // selected.
        state->selectFile(e);
        if (state->operations().shareFile)
            state->operations().shareFile(e);
    };
    a.moveFile = [state](const FileEntry& e, const QString& directory) {
        if (state->operations().moveFile)
            state->operations().moveFile(e, directory);
    };
    a.destinations = [state] { return state->destinationTree(); };
    a.createFileIn = [this](const QString& directory) { createFile(directory); };
    a.createFolderIn = [state](const QString& directory) {
        if (state->operations().createFolderInDirectory)
            state->operations().createFolderInDirectory(directory);
    };
    a.reindexRoot = [ops](const RegisteredFolder& folder) { ops->reindexRoot(folder); };
    a.toggleFolderFavorite = [favorites](const RegisteredFolder& f) { favorites->toggleFolder(f.path); };
    a.isFolderFavorited = [favorites](const RegisteredFolder& f) {
        return favorites->isFavoriteFolder(f.path);
    };
    a.removeRootFromSidebar = [state](const RegisteredFolder& f) {
        if (state->operations().removeRootFromSidebar)
            state->operations().removeRootFromSidebar(f);
    };
    a.trashRootFolder = [state](const RegisteredFolder& f) {
        if (state->operations().trashRootFolder)
            state->operations().trashRootFolder(f);
    };
    // A favorite row stands for something already favorited, so toggling it removes it. Other
    // kinds of row are left alone.
    a.removeFavorite = [favorites](const FileOutlineItem& item) {
        if (const auto* file = item.as<FileOutlineItem::FavoriteFile>())
            favorites->toggleFile(file->entry.id);
        else if (const auto* folder = item.as<FileOutlineItem::FavoriteFolder>())
            favorites->toggleFolder(folder->folder.path);
    };
    a.bulkTrash = [state, selectedFiles] {
        if (!state->operations().trashFile)
            return;
        // The loop runs over its own copy of the selection, so changes to the state's selection or
        // cache during trashing do not disturb it.
        for (const FileEntry& e : selectedFiles())
            state->operations().trashFile(e);
    };
    a.bulkMove = [state, selectedFiles](const QString& directory) {
        if (!state->operations().moveFile)
            return;
        for (const FileEntry& e : selectedFiles())
            state->operations().moveFile(e, directory);
    };
    a.bulkFavorite = [favorites, selectedFiles] {
        for (const FileEntry& e : selectedFiles()) {
            // A bare toggle would take existing favorites away. With A a favorite and B not, B
            // alone is toggled and both end up as favorites.
            if (!favorites->isFavoriteFile(e.id))
                favorites->toggleFile(e.id);
        }
    };
    a.bulkTag = [state, selectedFiles](const Tag& tag) {
        if (state->operations().tagFiles)
            state->operations().tagFiles(tag, selectedFiles());
    };
    // Read when the menu opens: a tag made on the board a moment ago is
    // not in the screen's last reload yet.
    a.allTags = [state, store = &m_store] {
        try {
            return sortedByName(store->allTags());
        } catch (const std::exception&) {
            // If the store cannot be read, the menu still opens with the tags of the last reload.
            return state->allTags();
        }
    };
    return a;
}

void FilesView::addFolder() {
    auto* chooser = FolderChooser::open(window(), QString::fromLatin1(BoardStore::addFolderChooserMessage),
                                        QString::fromLatin1(BoardStore::addFolderChooserPrompt));
    // The path arrives later through the signal, so this method returns before a folder is added.
    // The context object `this` ends the connection with the view.
    connect(chooser, &FolderChooser::chosen, this, [this](const QString& path) { m_store.addFolder(path); });
}

void FilesView::createFile(const QString& directory) {
    // The keys typed next go into the new note once it is open.
    TypingHold::shared().holdWhile([&] { return m_operations->createUntitledFile(directory); });
}

void FilesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from its minimized state sends a show event although disappear was never
    // called, so appear must not run a second time.
    if (!m_state->isShown())
        m_state->appear();
}

void FilesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimized.
    // The screen then still counts as shown.
    if (!event->spontaneous())
        m_state->disappear();
}

void FilesView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
