/*
 * Shows the file outline as a tree and keeps it in step with the screen state in both directions.
 * From the state, sync reloads the model and then applies expansion, selection, current row and
 * rename field, in that order. From the user, selection and expansion signals are written back to
 * the state, and m_syncing mutes them while sync changes the view. Presses are matched against
 * each row's geometry, and three buttons repeat the row's controls for assistive technology. Drags
 * carry file URLs, and drops are judged by decideDrop before a callback does the work.
 */
#include "FileTreeOutlineView.h"

#include "FilesScreenState.h"
#include "OutlineMenuBuilder.h"
#include "OutlineRowDelegate.h"
#include "OutlineRowText.h"
#include "ViewKeysRow.h"

#include "ui/components/KeyboardUse.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace vantle {

// Mouse events pass through to the viewport, where mousePressEvent does its own hit test, and the
// button takes no part in the Tab chain. It stays hidden until placeRowControls finds a row for
// it.
OutlineRowControl::OutlineRowControl(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

FileTreeOutlineView::FileTreeOutlineView(FilesScreenState& state, QWidget* parent)
    : QTreeView(parent), m_state(state), m_model(new FileOutlineTreeModel(this)),
      m_delegate(new OutlineRowDelegate(this)), m_chevronControl(new OutlineRowControl(viewport())),
      m_newFileControl(new OutlineRowControl(viewport())),
      m_actionsControl(new OutlineRowControl(viewport())) {
    KeyboardUse::shared();
    setModel(m_model);
    m_keysRow = new ViewKeysRow(this);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(12);
    // The view measures one row and uses that height for all, so the delegate must give every row
    // the same height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; outline: 0; }"));
    setAccessibleName(QStringLiteral("Files"));
    // Rows draw their own selection; the indentation stays unpainted.
    QPalette clear = palette();
    clear.setColor(QPalette::Highlight, Qt::transparent);
    clear.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    setPalette(clear);

    // setModel creates the selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionFromView(); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // applyExpansion sets off this signal too; writing that back would only echo the screen's
        // own set.
        if (m_syncing)
            return;
        if (const FileOutlineItem* item = m_model->itemAt(index))
            m_state.setItemExpanded(item->id(), true);
        viewport()->update(visualRect(index));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (m_syncing)
            return;
        if (const FileOutlineItem* item = m_model->itemAt(index))
            m_state.setItemExpanded(item->id(), false);
        viewport()->update(visualRect(index));
    });
    m_newFileControl->setAccessibleName(QStringLiteral("New file here"));
    m_newFileControl->setToolTip(QStringLiteral("New file here"));
    m_actionsControl->setAccessibleName(QStringLiteral("Actions"));
    m_actionsControl->setToolTip(QStringLiteral("Actions"));
    // Pressed by assistive technology; a pointer press is taken by the view.
    connect(m_chevronControl, &QAbstractButton::clicked, this, [this] {
        if (m_controlsIndex.isValid())
            toggle(m_controlsIndex);
    });
    connect(m_newFileControl, &QAbstractButton::clicked, this, [this] {
        const FileOutlineItem* item = m_model->itemAt(m_controlsIndex);
        if (item && m_actions.createFileIn)
            m_actions.createFileIn(creationDirectoryOf(*item));
    });
    connect(m_actionsControl, &QAbstractButton::clicked, this, [this] {
        if (m_controlsIndex.isValid())
            showMenu(m_controlsIndex, viewport()->mapToGlobal(m_actionsControl->geometry().bottomLeft()));
    });
    // Opening or closing a row shifts those below it and changes the chevron's spoken name, so the
    // controls are placed anew.
    connect(this, &QTreeView::expanded, this, &FileTreeOutlineView::placeRowControls);
    connect(this, &QTreeView::collapsed, this, &FileTreeOutlineView::placeRowControls);
    connect(&state, &FilesScreenState::outlineChanged, this, [this] { sync(); });
    connect(&state, &FilesScreenState::editingOutlineItemIdChanged, this, [this] {
        applyEditing();
        placeRowControls();
    });
    connect(&state, &FilesScreenState::fileDataChanged, viewport(), [this] { viewport()->update(); });
    sync();
}

// ---- Keeping in step with the screen ----

void FileTreeOutlineView::sync() {
    // One reload for each revision: a repeated signal would reset the model and reopen the rename
    // field for nothing.
    if (m_appliedRevision == m_state.outlineRevision())
        return;
    m_appliedRevision = m_state.outlineRevision();
    // Until this is lowered again, what the reset and the steps after it do to selection and
    // expansion is not written back to the state.
    m_syncing = true;
    // The keys stay on their row through the reload, which resets the model,
    // unless the screen chose files the view did not show as selected (a
    // new file, a capture, a file opened from elsewhere): then they go with
    // the screen's selection, so exactly the open note shows selected.
    const QModelIndex keys = keysIndex();
    // Everything needed from the old rows is read before setRoots, as the reset drops the
    // selection and the old indexes.
    const FileOutlineItem* current = m_model->itemAt(keys);
    // True when the screen has a file selected that the view has not. With a and b selected in the
    // view, a screen set of a alone is no new choice, while a set holding c is.
    const bool screenChose = !viewSelectedFileIds().contains(m_state.selectedFileIds());
    const std::optional<QString> pending = m_state.keysRowId();
    std::optional<QString> followed;
    // The wanted row is given up only once the outline contains it; until then the request stays
    // in the state for a later sync.
    if (pending && m_state.outlineIndex().contains(*pending)) {
        followed = pending;
        m_state.setKeysRowId(std::nullopt);
    }
    const QString currentId = followed ? *followed : (current && !screenChose ? current->id() : QString());
    const bool currentSelected = !followed && !screenChose && selectionModel()->isSelected(keys);
    // A row that goes (trashed, moved away) hands the keys to a neighbour;
    // a row a search or a tag filter hides takes nothing along.
    const QStringList neighbours = !pending && current && currentId == current->id() && leavesForGood(*current)
                                       ? neighbourIds(keys)
                                       : QStringList();
    // Both refer to rows of the old tree. With m_editing cleared, applyEditing at the end has no
    // old field to close and only opens the one the state names.
    m_hovered = QModelIndex();
    m_editing = QModelIndex();
    m_model->setRoots(m_state.outlineRoots());
    // Expansion comes first: selecting scrolls to a row, and isShown asks which rows are open.
    applyExpansion(QModelIndex());
    // While the keys wait for a renamed row they stay put, not on the
    // selection.
    applySelection(!pending || followed);
    // A folder row selected by the keys shows where they are; the screen's
    // selection holds files only.
    QModelIndex neighbour;
    if (const QModelIndex kept = m_model->indexOfId(currentId); kept.isValid() && isShown(kept)) {
        // Select adds this row to the files applySelection has just chosen, whereas NoUpdate moves
        // only the current row.
        selectionModel()->setCurrentIndex(kept, currentSelected ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::NoUpdate);
    } else {
        for (const QString& id : neighbours) {
            if (const QModelIndex near = m_model->indexOfId(id); near.isValid() && isShown(near)) {
                neighbour = near;
                break;
            }
        }
    }
    // Lowered before a neighbour is chosen, so that selectionFromView runs for it and the state
    // learns of the new selection.
    m_syncing = false;
    if (neighbour.isValid()) {
        // Chosen as the keys would choose it: a file that is chosen opens.
        selectionModel()->setCurrentIndex(neighbour, currentSelected ? QItemSelectionModel::ClearAndSelect
                                                                     : QItemSelectionModel::NoUpdate);
        scrollTo(neighbour);
    }
    applyEditing();
    placeRowControls();
}

// A file is gone once the state no longer has it cached, whatever filter is on. A folder has no
// such record, so it counts as gone whenever no search or tag filter could be hiding it. A folder
// that in fact stays gets the same answer, but sync then finds its row again and leaves the
// neighbours unused.
bool FileTreeOutlineView::leavesForGood(const FileOutlineItem& item) const {
    if (const FileEntry* entry = fileEntryOf(item))
        return !m_state.cachedFile(entry->id);
    return m_state.searchQuery().trimmed().isEmpty() && m_state.filterTagIds().isEmpty();
}

// Folder rows are left out, and a file selected in two rows counts once.
QSet<QString> FileTreeOutlineView::viewSelectedFileIds() const {
    QSet<QString> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (const FileOutlineItem* item = m_model->itemAt(index)) {
            if (const FileEntry* entry = fileEntryOf(*item))
                ids.insert(entry->id);
        }
    }
    return ids;
}

// Shown means that each ancestor is expanded, not that the row is scrolled into view; a top-level
// row passes without a check.
bool FileTreeOutlineView::isShown(const QModelIndex& index) const {
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        if (!isExpanded(parent))
            return false;
    }
    return true;
}

// Goes down into expanded rows only, so a folder below a collapsed one is not visited even when
// its id is in the set.
void FileTreeOutlineView::applyExpansion(const QModelIndex& parent) {
    const QSet<QString>& expanded = m_state.expandedOutlineIds();
    for (int row = 0, rows = m_model->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const FileOutlineItem* item = m_model->itemAt(index);
        if (!item || !isExpandable(*item))
            continue;
        if (expanded.contains(item->id())) {
            setExpanded(index, true);
            applyExpansion(index);
        } else {
            setExpanded(index, false);
        }
    }
}

// Steps outward one pair at a time, the row below before the row above, so the nearest come first:
// from row 5 the order is 6, 4, 7, 3, 8, 2. Several are given because the nearest may vanish in
// the same reload. The search ends at both ends of the tree or once six ids are held.
QStringList FileTreeOutlineView::neighbourIds(const QModelIndex& index) const {
    QStringList ids;
    for (QModelIndex below = indexBelow(index), above = indexAbove(index); below.isValid() || above.isValid();
         below = indexBelow(below), above = indexAbove(above)) {
        // Not the rows inside the one that goes.
        for (const QModelIndex& near : {below, above}) {
            const FileOutlineItem* item = m_model->itemAt(near);
            bool inside = false;
            for (QModelIndex parent = near.parent(); parent.isValid() && !inside; parent = parent.parent())
                inside = parent == index;
            if (item && !inside)
                ids << item->id();
        }
        if (ids.size() >= 6)
            break;
    }
    return ids;
}

// Walks the items rather than the view's rows, so closed folders deep in the branch are reached
// too. The outline state is applied once, after the whole branch has been added.
void FileTreeOutlineView::expandAllBelow(const QModelIndex& index) {
    const FileOutlineItem* item = m_model->itemAt(index);
    if (!item || !isExpandable(*item))
        return;
    std::function<void(const FileOutlineItem&)> open = [&](const FileOutlineItem& folder) {
        m_state.setItemExpanded(folder.id(), true);
        for (const FileOutlineItemPtr& child : folder.children) {
            if (isExpandable(*child))
                open(*child);
        }
    };
    open(*item);
    m_state.applyOutlineState();
}

void FileTreeOutlineView::applySelection(bool moveCurrent) {
    const QSet<QString>& ids = m_state.selectedFileIds();
    const QSet<QString>& expanded = m_state.expandedOutlineIds();
    QItemSelection selection;
    QModelIndex first;
    // Only rows that show: the contents of collapsed folders are skipped.
    // The view's expansion is the screen's set at this point.
    std::function<void(const QList<FileOutlineItemPtr>&)> walk = [&](const QList<FileOutlineItemPtr>& items) {
        for (const FileOutlineItemPtr& item : items) {
            if (const FileEntry* entry = fileEntryOf(*item)) {
                if (ids.contains(entry->id)) {
                    const QModelIndex index = m_model->indexOf(item.get());
                    // A file listed in more than one open place has each of those rows selected;
                    // the topmost becomes the current row.
                    selection.select(index, index);
                    if (!first.isValid())
                        first = index;
                }
            } else if (isExpandable(*item) && expanded.contains(item->id())) {
                walk(item->children);
            }
        }
    };
    if (!ids.isEmpty())
        walk(m_model->roots());
    // Also run with an empty selection, which clears whatever was selected before.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (first.isValid() && moveCurrent) {
        // NoUpdate keeps the selection of several rows that was just made.
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first);
    }
}

void FileTreeOutlineView::applyEditing() {
    if (m_editing.isValid()) {
        // The keys come back to the row that was renamed, not to whatever
        // follows the field.
        if (QWidget* focused = QApplication::focusWidget(); focused && viewport()->isAncestorOf(focused)) {
            selectionModel()->setCurrentIndex(m_editing, QItemSelectionModel::NoUpdate);
            setFocus(Qt::OtherFocusReason);
        }
        closePersistentEditor(m_editing);
        m_editing = QModelIndex();
    }
    const std::optional<QString>& id = m_state.editingOutlineItemId();
    // Without an id the call only closes the old field. An id whose row is not in the tree opens
    // nothing, and m_editing stays invalid.
    if (!id)
        return;
    const QModelIndex index = m_model->indexOfId(*id);
    if (!index.isValid())
        return;
    scrollTo(index);
    // Set before the field opens, since selectionCommand compares against it when the field takes
    // the keys and its row becomes current.
    m_editing = index;
    openPersistentEditor(index);
    viewport()->update(visualRect(index));
}

void FileTreeOutlineView::selectionFromView() {
    if (m_syncing)
        return;
    QModelIndexList rows = selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return visualRect(a).top() < visualRect(b).top();
    });
    QSet<QString> ids;
    std::optional<FileEntry> last;
    for (const QModelIndex& index : rows) {
        if (const FileEntry* entry = fileEntryOf(*m_model->itemAt(index))) {
            ids.insert(entry->id);
            // A copy, so it stays valid if the calls below lead to a reload that replaces the
            // items.
            last = *entry;
        }
    }
    m_state.setSelectedFileIds(ids);
    // Only files are counted: one file selected together with a folder still opens, while two
    // files open neither.
    if (ids.size() == 1 && last && m_actions.openFile)
        m_actions.openFile(*last);
}

// ---- Rows' own controls ----

void FileTreeOutlineView::toggle(const QModelIndex& index) {
    setExpanded(index, !isExpanded(index));
}

// Passes the shared pointer on, so the menu can keep its item through a reload. Returns null when
// the index has no item or the menu would be empty.
QMenu* FileTreeOutlineView::showMenu(const QModelIndex& index, const QPoint& globalPos) {
    const FileOutlineItemPtr item = m_model->sharedItemAt(index);
    if (!item)
        return nullptr;
    QMenu* menu = buildOutlineMenu(item, m_actions, m_state.selectedFileIds(), this);
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    // popup returns at once, so the caller gets a menu that is already showing.
    menu->popup(globalPos);
    emit menuShown(menu);
    return menu;
}

void FileTreeOutlineView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const FileOutlineItem* item = m_model->itemAt(current);
    // Enter on the number pad carries the keypad modifier; without this it would not count as a
    // plain Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (item && isReturn && modifiers == Qt::NoModifier) {
        // Return on a note opens it for typing: the editor takes the keys.
        if (const FileEntry* entry = fileEntryOf(*item)) {
            // Copied because the select call runs selectionFromView, which may open the file and
            // replace the items.
            const FileEntry opened = *entry;
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            m_state.giveEditorKeys(opened.id);
        }
        // Return on a folder is taken here as well and does nothing.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Asterisk) {
        // The view's own expand-all opens folders without listing their
        // rows; the screen's set opens them.
        expandAllBelow(current);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags FileTreeOutlineView::selectionCommand(const QModelIndex& index,
                                                                          const QEvent* event) const {
    // The row being renamed becomes current when its field takes the keys;
    // that chooses no row: the open note stays the one selected.
    if (!event && index.isValid() && index == m_editing)
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

// m_keysRow is made after setModel in the constructor; a call before that gets the view's own
// current row.
QModelIndex FileTreeOutlineView::keysIndex() const {
    return m_keysRow ? m_keysRow->index() : currentIndex();
}

// A press in the tree clears m_focusByKeys, so the mark stays away until focus next arrives by
// other means.
bool FileTreeOutlineView::showsKeysOn(const QModelIndex& index) const {
    return m_focusByKeys && hasFocus() && index.isValid() && index == currentIndex();
}

void FileTreeOutlineView::focusInEvent(QFocusEvent* event) {
    // Back from another window or a popup, the focus is as it was.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_focusByKeys = event->reason() != Qt::MouseFocusReason && !handedOnWithoutKeys(event->reason());
    QTreeView::focusInEvent(event); // sets a current row when there is none
    viewport()->update();
}

void FileTreeOutlineView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// The tests run in order: chevron, then the plus and actions buttons, then the right button, and
// what is left goes to Qt for selecting and dragging. A press taken by one of them returns before
// the base class, so it neither selects a row nor starts a drag.
void FileTreeOutlineView::mousePressEvent(QMouseEvent* event) {
    m_focusByKeys = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (const FileOutlineItem* item = m_model->itemAt(index); item && event->button() == Qt::LeftButton) {
        const OutlineRowGeometry g = OutlineRowGeometry::of(visualRect(index), *item);
        const QPoint p = event->position().toPoint();
        // The target is larger than the chevron: one of 10 by 10 takes presses over 18 by 22.
        if (isExpandable(*item) && g.chevron.adjusted(-4, -6, 4, 6).contains(p)) {
            toggle(index);
            return;
        }
        // These two count only on the hovered row and not during its rename; elsewhere the same
        // spot is an ordinary press on the row.
        if (m_hovered == index && m_editing != index) {
            if (!g.plus.isNull() && g.plus.contains(p)) {
                if (m_actions.createFileIn)
                    m_actions.createFileIn(creationDirectoryOf(*item));
                return;
            }
            if (!g.actions.isNull() && g.actions.contains(p)) {
                showMenu(index, viewport()->mapToGlobal(g.actions.bottomLeft()));
                return;
            }
        }
    }
    // A right-click shows the row's menu and leaves the selection, and the
    // open file, as they are.
    if (event->button() == Qt::RightButton && index.isValid())
        return;
    QTreeView::mousePressEvent(event);
}

// Mouse moves come in streams, so nothing happens until the row changes, and then only the row
// left and the row entered are repainted.
void FileTreeOutlineView::setHovered(const QModelIndex& index) {
    if (m_hovered == index)
        return;
    const QModelIndex old = m_hovered;
    m_hovered = index;
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (index.isValid())
        viewport()->update(visualRect(index));
    placeRowControls();
}

void FileTreeOutlineView::placeRowControls() {
    // The pointer's row wins over the keys' row. One set of buttons serves them all, and their
    // click handlers act on the row stored here.
    m_controlsIndex = m_hovered.isValid() ? QModelIndex(m_hovered) : keysIndex();
    const FileOutlineItem* item = m_model->itemAt(m_controlsIndex);
    if (!item) {
        for (OutlineRowControl* control : {m_chevronControl, m_newFileControl, m_actionsControl})
            control->hide();
        return;
    }
    const OutlineRowGeometry g = OutlineRowGeometry::of(visualRect(m_controlsIndex), *item);
    const bool editing = m_editing == m_controlsIndex;
    const auto place = [](OutlineRowControl* control, const QRect& rect, bool shown) {
        control->setGeometry(rect);
        // A null rectangle means that the row has no such control.
        control->setVisible(shown && !rect.isNull());
    };
    m_chevronControl->setAccessibleName(isExpanded(m_controlsIndex) ? QStringLiteral("Collapse")
                                                                    : QStringLiteral("Expand"));
    place(m_chevronControl, g.chevron, isExpandable(*item));
    // During a rename the chevron stays available, while these two give way to the field.
    place(m_newFileControl, g.plus, !editing);
    place(m_actionsControl, g.actions, !editing);
}

void FileTreeOutlineView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // A row made current while the keys are elsewhere (a reload, the
    // outline shown again after a search) is no focus: the tree's own step
    // would tell a screen reader that it is.
    if (hasFocus())
        QTreeView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    placeRowControls();
}

// Row rectangles are in viewport coordinates, so scrolling leaves the controls' places out of
// date.
void FileTreeOutlineView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    placeRowControls();
}

void FileTreeOutlineView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    placeRowControls();
}

void FileTreeOutlineView::mouseMoveEvent(QMouseEvent* event) {
    // Over the empty area the index is invalid, which clears the hover.
    setHovered(indexAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

void FileTreeOutlineView::leaveEvent(QEvent* event) {
    setHovered(QModelIndex());
    QTreeView::leaveEvent(event);
}

void FileTreeOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key comes with the pointer's place: the row the keys are on
    // is meant, and its menu shows by it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (const QModelIndex current = currentIndex(); current.isValid())
            showMenu(current, viewport()->mapToGlobal(visualRect(current).bottomLeft()));
        return;
    }
    // mousePressEvent has already held back the right press, so the menu's row need not be a
    // selected one.
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        showMenu(index, event->globalPos());
}

void FileTreeOutlineView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
}

// ---- Drags and drops ----

void FileTreeOutlineView::startDrag(Qt::DropActions) {
    // Takes the place of Qt's own startDrag, which removes the dragged rows after a move. Here the
    // result of the drag is ignored, and the tree changes only through the screen's state.
    QModelIndexList rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (m_model->flags(index) & Qt::ItemIsDragEnabled)
            rows.append(index);
    }
    // Null when no selected row has a file URL; in that case no drag starts.
    QMimeData* data = m_model->mimeData(rows);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data.
    drag->setMimeData(data);
    drag->exec(m_model->supportedDragActions(), Qt::CopyAction);
}

// Used for both the hover and the drop, so the highlighted row and the final outcome follow the
// same rule. Over the empty area the proposed item and its parent are both null. URLs that are not
// local files are left out, so a drag of web links arrives as an empty list.
DropDecision FileTreeOutlineView::decide(const QDropEvent* event) const {
    DropInput input;
    const QModelIndex index = indexAt(event->position().toPoint());
    input.proposed = m_model->itemAt(index);
    input.parent = m_model->parentItem(input.proposed);
    if (event->mimeData()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                input.urls.append(url);
        }
    }
    // The source is null for a drag from another application, so this holds only for rows of this
    // very view.
    input.internal = event->source() == this;
    input.roots = m_model->roots();
    input.isDirectory = [](const QString& path) { return QFileInfo(path).isDir(); };
    return decideDrop(input);
}

// Move events come in streams during a drag; the viewport is repainted only when the target row
// changes.
void FileTreeOutlineView::setDropHighlight(const FileOutlineItem* item) {
    if (m_dropHighlight == item)
        return;
    m_dropHighlight = item;
    viewport()->update();
}

// Looks only for URLs and leaves the place to dragMoveEvent. If this were ignored, Qt would send
// no move events to judge.
void FileTreeOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileTreeOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    const DropDecision decision = decide(event);
    if (!decision.accepted()) {
        setDropHighlight(nullptr);
        event->ignore();
        return;
    }
    setDropHighlight(decision.target.item);
    // The action is set by hand and then accepted with accept(), since acceptProposedAction would
    // put the proposed action back.
    event->setDropAction(decision.effect == DropDecision::Effect::move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void FileTreeOutlineView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropHighlight(nullptr);
    event->accept();
}

void FileTreeOutlineView::dropEvent(QDropEvent* event) {
    // Decided afresh from the drop event itself and not remembered from the last move.
    const DropDecision decision = decide(event);
    // Cleared before the callbacks, which may reload the tree and free the highlighted item.
    setDropHighlight(nullptr);
    if (!decision.accepted()) {
        event->ignore();
        return;
    }
    if (decision.effect == DropDecision::Effect::move) {
        event->setDropAction(Qt::MoveAction);
        if (onMoveFiles)
            onMoveFiles(decision.moves, decision.target.path);
    } else {
        event->setDropAction(Qt::CopyAction);
        if (onImportURLs)
            onImportURLs(decision.imports, decision.target.path);
    }
    event->accept();
}

} // namespace vantle
