/*
 * Serves a tree of shared outline items to Qt views in one column, with each index carrying a raw
 * pointer to its item. setRoots swaps the whole tree inside a model reset and refills three
 * lookups (item to parent, item to row, id to item) from which parent, indexOf and indexOfId
 * answer. The lookups hold raw pointers that m_roots keeps alive, so a change to the tree's shape
 * has to come through setRoots again. For drags, mimeData turns rows into file URLs by way of
 * dragUrl.
 */
#include "FileOutlineTreeModel.h"

#include "OutlineRowText.h"
#include "ui/components/PlainToolTip.h"
#include "vault/FileActions.h"

#include <QMimeData>
#include <QUrl>

namespace vantle {

FileOutlineTreeModel::FileOutlineTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FileOutlineTreeModel::setRoots(const QList<FileOutlineItemPtr>& roots) {
    beginResetModel();
    m_roots = roots;
    // The size of the outgoing tree is the capacity reserved for the next one, so it is read
    // before the clear.
    const qsizetype rows = m_rows.size();
    m_parents.clear();
    m_rows.clear();
    m_byId.clear();
    m_parents.reserve(rows);
    m_rows.reserve(rows);
    m_byId.reserve(rows);
    indexChildren(nullptr, m_roots);
    endResetModel();
}

// Walks depth first. Top-level items are stored with a null parent, which childrenOf and indexOf
// both take as the root. Should two items share an id, the one visited later is the one indexOfId
// finds.
void FileOutlineTreeModel::indexChildren(const FileOutlineItem* parent, const QList<FileOutlineItemPtr>& children) {
    for (int row = 0; row < children.size(); ++row) {
        FileOutlineItem* child = children[row].get();
        m_parents.insert(child, const_cast<FileOutlineItem*>(parent));
        m_rows.insert(child, row);
        m_byId.insert(child->id(), child);
        indexChildren(child, child->children);
    }
}

const QList<FileOutlineItemPtr>& FileOutlineTreeModel::childrenOf(const FileOutlineItem* item) const {
    return item ? item->children : m_roots;
}

FileOutlineItem* FileOutlineTreeModel::itemAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<FileOutlineItem*>(index.internalPointer()) : nullptr;
}

// Goes from the raw pointer to the list that owns the item, so that a caller can hold it past the
// next setRoots. An item without a stored row gets -1 and gives null.
FileOutlineItemPtr FileOutlineTreeModel::sharedItemAt(const QModelIndex& index) const {
    FileOutlineItem* item = itemAt(index);
    if (!item)
        return nullptr;
    const QList<FileOutlineItemPtr>& siblings = childrenOf(m_parents.value(item));
    const int row = m_rows.value(item, -1);
    return row >= 0 && row < siblings.size() ? siblings[row] : nullptr;
}

// The item is only looked up and not dereferenced; one that is not in the current tree gives the
// invalid index.
QModelIndex FileOutlineTreeModel::indexOf(const FileOutlineItem* item) const {
    if (!item || !m_rows.contains(item))
        return {};
    return createIndex(m_rows.value(item), 0, const_cast<FileOutlineItem*>(item));
}

QModelIndex FileOutlineTreeModel::indexOfId(const QString& id) const { return indexOf(m_byId.value(id)); }

QModelIndex FileOutlineTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    const QList<FileOutlineItemPtr>& children = childrenOf(itemAt(parent));
    if (row >= children.size())
        return {};
    return createIndex(row, 0, children[row].get());
}

// A top-level row has a null parent and an invalid child has no entry at all; both come out as the
// invalid index, which is Qt's root.
QModelIndex FileOutlineTreeModel::parent(const QModelIndex& child) const {
    return indexOf(m_parents.value(itemAt(child)));
}

// The root index has column -1, so it passes this check and counts the top-level rows.
int FileOutlineTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return int(childrenOf(itemAt(parent)).size());
}

int FileOutlineTreeModel::columnCount(const QModelIndex&) const { return 1; }

// An expandable item with no children answers false here, yet flags does not mark it as never
// having any.
bool FileOutlineTreeModel::hasChildren(const QModelIndex& parent) const {
    const FileOutlineItem* item = itemAt(parent);
    return item ? isExpandable(*item) && !item->children.isEmpty() : !m_roots.isEmpty();
}

QVariant FileOutlineTreeModel::data(const QModelIndex& index, int role) const {
    const FileOutlineItem* item = itemAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Type-select matches this; the favourites header takes none.
        return OutlineRowText::of(*item).typeSelect;
    case Qt::ToolTipRole:
        return plainToolTip(OutlineRowText::of(*item).helpText);
    case Qt::AccessibleTextRole:
        return OutlineRowText::of(*item).displayTitle;
    case IdRole:
        return item->id();
    default:
        return {};
    }
}

Qt::ItemFlags FileOutlineTreeModel::flags(const QModelIndex& index) const {
    const FileOutlineItem* item = itemAt(index);
    if (!item)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Asked for every row on each layout of the view: decided by kind, the
    // rows dragUrl gives a URL for, without building one.
    if (item->as<FileOutlineItem::File>() || item->as<FileOutlineItem::FavoriteFile>() ||
        item->as<FileOutlineItem::Directory>())
        flags |= Qt::ItemIsDragEnabled;
    if (!isExpandable(*item))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QUrl FileOutlineTreeModel::dragUrl(const FileOutlineItem& item) {
    if (const auto* file = item.as<FileOutlineItem::File>())
        return QUrl::fromLocalFile(absolutePath(file->entry));
    if (const auto* favorite = item.as<FileOutlineItem::FavoriteFile>())
        return QUrl::fromLocalFile(absolutePath(favorite->entry));
    if (const auto* directory = item.as<FileOutlineItem::Directory>())
        return QUrl::fromLocalFile(directory->absolutePath);
    return {};
}

QStringList FileOutlineTreeModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// Two rows for one file, such as a favourite and its place in its folder, give a single URL. Null
// means that nothing here can be dragged; otherwise the caller owns the result.
QMimeData* FileOutlineTreeModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (const FileOutlineItem* item = itemAt(index)) {
            const QUrl url = dragUrl(*item);
            if (!url.isEmpty() && !urls.contains(url))
                urls.append(url);
        }
    }
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FileOutlineTreeModel::supportedDragActions() const { return Qt::CopyAction; }

// Wider than the drag side, because the view turns a drop into a move for its own rows.
Qt::DropActions FileOutlineTreeModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

} // namespace vantle
