#pragma once

#include "vault/FileOutlineItem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

namespace vantle {

// The sidebar outline as an item model. Each index points at its
// FileOutlineItem; the outline builder hands back the same object for the
// same id, so a row keeps its identity across rebuilds. Files and folders
// drag out as file URLs, and only as copies: the move inside the sidebar is
// the view's own, and another application must never take a user's note
// away from its folder.
class FileOutlineTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1, IdRole };

    explicit FileOutlineTreeModel(QObject* parent = nullptr);

    // Replaces the items; a model reset.
    void setRoots(const QList<FileOutlineItemPtr>& roots);
    const QList<FileOutlineItemPtr>& roots() const { return m_roots; }

    FileOutlineItem* itemAt(const QModelIndex& index) const;
    FileOutlineItemPtr sharedItemAt(const QModelIndex& index) const;
    FileOutlineItem* parentItem(const FileOutlineItem* item) const { return m_parents.value(item); }
    QModelIndex indexOf(const FileOutlineItem* item) const;
    QModelIndex indexOfId(const QString& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    // The file URL a row drags out as; empty for rows that do not drag.
    static QUrl dragUrl(const FileOutlineItem& item);

private:
    void indexChildren(const FileOutlineItem* parent, const QList<FileOutlineItemPtr>& children);
    const QList<FileOutlineItemPtr>& childrenOf(const FileOutlineItem* item) const;

    QList<FileOutlineItemPtr> m_roots;
    QHash<const FileOutlineItem*, FileOutlineItem*> m_parents;
    QHash<const FileOutlineItem*, int> m_rows;
    QHash<QString, FileOutlineItem*> m_byId;
};

} // namespace vantle
