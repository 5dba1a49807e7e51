/*
 * Feeds the search results list and paints its rows. The model holds its own copy of the state's
 * filtered entries and replaces it in one reset when the query or the filter result changes. Tags
 * aren't copied: both model and delegate look them up in the state's cache by file id at the
 * moment of use, so a tag change needs only a repaint. The delegate gets the title, path and id
 * through roles, and the open file from the state.
 */
#include "SearchResultsModel.h"

#include "FileHeaderText.h"
#include "FileTagDots.h"
#include "FilesScreenState.h"
#include "ui/components/Fonts.h"
#include "ui/components/RowBackground.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include "ui/components/PlainToolTip.h"
#include "vault/FileActions.h"

#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace vantle {

SearchResultsModel::SearchResultsModel(FilesScreenState& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {
    // Both signals are needed: a query turning blank must empty the list even if the filtered
    // entries stay the same.
    connect(&state, &FilesScreenState::filteredEntriesChanged, this, &SearchResultsModel::takeEntries);
    connect(&state, &FilesScreenState::searchQueryChanged, this, &SearchResultsModel::takeEntries);
    takeEntries();
    // New tags show as new dots.
    connect(&state, &FilesScreenState::fileDataChanged, this, [this] {
        // An empty list has no first or last index to announce. With no roles named, views treat
        // all of them as changed.
        if (!m_entries.isEmpty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
    });
}

void SearchResultsModel::takeEntries() {
    // Without a query the sidebar shows the outline; the list stays empty
    // rather than take every file on each reload.
    static const QList<FileEntry> none;
    const QList<FileEntry>& entries =
        isBlankQuery(m_state.searchQuery()) ? none : m_state.filteredEntries();
    // A reset makes views drop their selection and current row, so an identical list must not
    // cause one.
    if (m_entries == entries)
        return;
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

// An invalid index has row -1 and gets null here, which callers rely on. The pointer leads into
// m_entries and must not be kept past the next reset.
const FileEntry* SearchResultsModel::entryAt(int row) const {
    return row >= 0 && row < m_entries.size() ? &m_entries[row] : nullptr;
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

// Matches the format setUrls writes below, so rows are dragged as files and not as Qt's internal
// item data.
QStringList SearchResultsModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* SearchResultsModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (const FileEntry* entry = entryAt(index.row()))
            urls.append(QUrl::fromLocalFile(absolutePath(*entry)));
    }
    // With null the view starts no drag at all. Otherwise the caller takes ownership of the
    // object.
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    const FileEntry* entry = entryAt(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry->title;
    // The dots show only colours, so for a tagged file the tooltip gives the tag names in place of
    // the path.
    case Qt::ToolTipRole: {
        const QList<Tag> tags = m_state.cachedTagsByFileId().value(entry->id);
        return plainToolTip(tags.isEmpty() ? entry->relativePath : FileHeaderText::tagNames(tags));
    }
    // Unlike the tooltip, this keeps the path and adds the tags after it.
    case Qt::AccessibleDescriptionRole: {
        const QList<Tag> tags = m_state.cachedTagsByFileId().value(entry->id);
        return tags.isEmpty() ? entry->relativePath
                              : entry->relativePath + QStringLiteral(", ") + FileHeaderText::tagDotsAccessibleName(tags);
    }
    case PathRole:
        return entry->relativePath;
    case IdRole:
        return entry->id;
    default:
        return {};
    }
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), 44);
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect.adjusted(6, 1, -6, -1);
    const QString id = index.data(SearchResultsModel::IdRole).toString();
    const bool open = m_state.selectedFileId() == id;
    const bool chosen = option.state & QStyle::State_Selected;
    // The open file and the selected row look alike, and neither gets the hover wash on top.
    if (open || chosen) {
        RowBackground::paint(*painter, QRectF(row), true, false);
    } else if (const qreal hover = hoverStrength ? hoverStrength(id) : 0.0; hover > 0) {
        // The hover wash fades in and out with the pointer.
        painter->save();
        // The opacity needs its own save and restore, or the icon, dots and text would fade with
        // the wash. The strength is asked for by file id, so whatever supplies it must use the
        // same key.
        painter->setOpacity(hover);
        RowBackground::paint(*painter, QRectF(row), false, true);
        painter->restore();
    }
    // Focus alone draws no ring: without the callback, or when it says no, the row stays plain.
    if ((option.state & QStyle::State_HasFocus) && focusByKeys && focusByKeys())
        Theme::paintFocusRing(*painter, QRectF(row), 6);
    Symbols::paint(*painter, QRectF(row.left() + 8, row.center().y() - 9, 18, 18), QStringLiteral("doc.text"), 12,
                   QFont::Normal, Theme::textSecondary().resolved());
    const QList<Tag> tags = m_state.cachedTagsByFileId().value(index.data(SearchResultsModel::IdRole).toString());
    const int dots = FileTagDots::width(tags, 3);
    FileTagDots::paint(*painter, QRectF(row.adjusted(0, 0, -12, 0)), tags, 3);
    // The left inset is 8 + 18 for the icon and 8 more of gap. On the right, dots 20 wide make it
    // 12 + 20 + 8 = 40; with no tags it is just 12.
    const QRect text = row.adjusted(34, 4, -(12 + (dots > 0 ? dots + 8 : 0)), -4);
    const QFont titleFont = Fonts::system(13, QFont::Medium);
    const QFont pathFont = Fonts::system(11);
    painter->setFont(titleFont);
    painter->setPen(Theme::textPrimary().resolved());
    // A 44 high row leaves 34 for text after the insets: the title is centred in the upper 17, the
    // path in the lower.
    painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->setFont(pathFont);
    painter->setPen(Theme::textTertiary().resolved());
    // Elided in the middle, so a long path keeps both its top folder and its file name in sight.
    painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(pathFont).elidedText(index.data(SearchResultsModel::PathRole).toString(),
                                                        Qt::ElideMiddle, text.width()));
    painter->restore();
}

} // namespace vantle
