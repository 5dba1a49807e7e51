#pragma once

#include "model/FileEntry.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <functional>

namespace vantle {

class FilesScreenState;

// The files that match the search, in index order, for the results list.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PathRole };

    explicit SearchResultsModel(FilesScreenState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const FileEntry* entryAt(int row) const;
    // A result is dragged out as the file's URL.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    void takeEntries();
    FilesScreenState& m_state;
    QList<FileEntry> m_entries;
};

// One result: the document symbol, the title and the path inside its folder.
// The row the keys chose is drawn as the open one is, and the row they are
// on carries the focus ring while the keys brought the focus to the list.
class SearchResultDelegate : public QStyledItemDelegate {
public:
    SearchResultDelegate(FilesScreenState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the list's focus came by the keys.
    std::function<bool()> focusByKeys;
    // How lit a file's row is by the pointer's hover, 0 to 1.
    std::function<qreal(const QString& fileId)> hoverStrength;

private:
    FilesScreenState& m_state;
};

} // namespace vantle
