/*
 * Lays out, paints and edits the rows of the sidebar outline. Painting and placing the editor both
 * start from the same geometry, computed afresh from the cell and the item, so the field lands
 * where the name was drawn. Hover, drop target, editing and expansion are read from the view on
 * each paint; the delegate keeps no row state of its own. A rename bypasses the usual
 * editor-to-model path: the field's signals go straight to the view's row actions.
 */
#include "OutlineRowDelegate.h"

#include "FileTreeOutlineView.h"
#include "FilesScreenState.h"
#include "OutlineRowText.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace vantle {

// Works from both ends of the row. In a cell 240 wide at x 0, the chevron starts at 8, the icon at
// 32 and the name at 58, while the right edge is 231. QRect::right() is the last pixel inside,
// hence each + 1: a 22 wide button starts at 210 and ends on 231.
OutlineRowGeometry OutlineRowGeometry::of(const QRect& cell, const FileOutlineItem& item) {
    OutlineRowGeometry g;
    g.row = cell.adjusted(0, kRowSpacing / 2, 0, -kRowSpacing / 2);
    const int cy = g.row.center().y();
    int x = g.row.left() + kPadding;
    g.chevron = QRect(x, cy - 8, 16, 16);
    x += 16 + kSpacing;
    g.icon = QRect(x, cy - 9, 18, 18);
    x += 18 + kSpacing;
    const int right = g.row.right() - kPadding;
    g.actions = item.as<FileOutlineItem::FavoritesRoot>() ? QRect() : QRect(right - 22 + 1, cy - 10, 22, 20);
    // Sits left of the actions button with a one pixel gap: 179 to 208 when that button starts at
    // 210. Other rows keep a null rect, which paint reads as no button.
    if (!creationDirectoryOf(item).isEmpty())
        g.plus = QRect((g.actions.isNull() ? right : g.actions.left() - 2) - 30 + 1, cy - 13, 30, 26);
    // Room for three 6 pixel dots with two 3 pixel gaps, 24 in all, however many tags the file
    // has.
    g.dots = QRect(right - (3 * 6 + 2 * 3) + 1, cy - 3, 3 * 6 + 2 * 3, 6);
    g.name = QRect(x, g.row.top(), std::max(0, right - x + 1), g.row.height());
    return g;
}

RenameField::RenameField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(Fonts::system(14));
    setPlaceholderText(QString());
}

// Return and Escape stop here without the base call; the event stays accepted, so the view behind
// the field doesn't act on the same key.
void RenameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit submitted(text());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

OutlineRowDelegate::OutlineRowDelegate(FileTreeOutlineView* view) : QStyledItemDelegate(view), m_view(view) {}

// 28 for the row plus 2 of spacing, which the geometry takes off again as one pixel above and one
// below.
QSize OutlineRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), OutlineRowGeometry::kRowHeight + OutlineRowGeometry::kRowSpacing);
}

void OutlineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const FileOutlineItem* item = m_view->outlineModel()->itemAt(index);
    if (!item)
        return;
    const OutlineRowGeometry g = OutlineRowGeometry::of(option.rect, *item);
    const OutlineRowText text = OutlineRowText::of(*item);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = m_view->hoveredIndex() == index;
    const bool dropTarget = m_view->dropHighlight() == item;
    const bool editing = m_view->editingIndex() == index;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // One fill at most: a drop target wins over selection, and selection over hover.
    QColor fill = Qt::transparent;
    if (dropTarget)
        fill = Theme::accentLimeDeep().withOpacity(0.3).resolved();
    else if (selected)
        fill = Theme::washStrong().resolved();
    else if (hovered)
        fill = Theme::wash().resolved();
    const QRectF shape = QRectF(g.row).adjusted(2, 0, -2, 0);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addPath(ContinuousShape::roundedRect(shape, 6));
        painter->fillPath(path, fill);
    }
    if (m_view->showsKeysOn(index))
        Theme::paintFocusRing(*painter, shape, 6);

    const QColor secondary = Theme::textSecondary().resolved();
    const QColor primary = Theme::textPrimary().resolved();
    if (isExpandable(*item)) {
        Symbols::paint(*painter, g.chevron, m_view->isExpanded(index) ? QStringLiteral("chevron.down")
                                                                       : QStringLiteral("chevron.right"),
                       8, QFont::DemiBold, secondary);
    }
    Symbols::paint(*painter, g.icon, text.symbol, 14, QFont::Normal, secondary);

    // While the field is open the name, dots and buttons are left out, or they would show around
    // and behind it.
    if (!editing) {
        const bool showControls = hovered;
        QRect nameRect = g.name;
        QList<Tag> tags;
        if (const FileEntry* entry = fileEntryOf(*item))
            tags = m_view->state().cachedTagsByFileId().value(entry->id);
        if (showControls) {
            // The leftmost button bounds the name; 0 means the row has none and the name keeps its
            // full width.
            const int controlsLeft = !g.plus.isNull() ? g.plus.left() : (!g.actions.isNull() ? g.actions.left() : 0);
            if (controlsLeft > 0)
                nameRect.setRight(controlsLeft - 4);
        } else if (!tags.isEmpty()) {
            // Stops short of the full three-dot room, so names end at the same place with one tag
            // or with five.
            nameRect.setRight(g.dots.left() - 6);
        }
        QFont font = Fonts::system(14, text.isBold ? QFont::DemiBold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(primary);
        const QString elided = QFontMetrics(font).elidedText(text.displayTitle, Qt::ElideRight, nameRect.width());
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);

        if (showControls) {
            if (!g.plus.isNull())
                Symbols::paint(*painter, g.plus, QStringLiteral("plus"), 12, QFont::Medium, primary);
            if (!g.actions.isNull())
                Symbols::paint(*painter, g.actions, QStringLiteral("ellipsis"), 12, QFont::Medium, secondary);
        } else if (!tags.isEmpty()) {
            // The first three dots, in tag order, ending at the right edge.
            const int count = int(std::min<qsizetype>(3, tags.size()));
            // Two dots take 2 * 6 + 3 = 15 pixels: with the right edge at 231 they start at 217
            // and 226.
            int x = g.dots.right() + 1 - (count * 6 + (count - 1) * 3);
            painter->setPen(Qt::NoPen);
            for (int i = 0; i < count; ++i) {
                painter->setBrush(HexColorCache::shared().color(tags[i].color));
                painter->drawEllipse(QRectF(x, g.dots.top(), 6, 6));
                x += 9;
            }
        }
    }
    painter->restore();
}

QWidget* OutlineRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    // The shared pointer is captured by the commit handler below, so the item outlives a model
    // change made while the field is open.
    const FileOutlineItemPtr item = m_view->outlineModel()->sharedItemAt(index);
    if (!item)
        return nullptr;
    auto* field = new RenameField(parent);
    field->setText(OutlineRowText::of(*item).renameSeed);
    field->setAccessibleName(QStringLiteral("Rename"));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Theme::surface().resolved());
    palette.setColor(QPalette::Text, Theme::textPrimary().resolved());
    field->setPalette(palette);
    // The name is chosen for typing over; a file keeps its extension.
    const qsizetype dot = fileEntryOf(*item) ? field->text().lastIndexOf(QLatin1Char('.')) : -1;
    // "notes.md" selects the first 5 characters. A leading dot is no extension, so ".env" is
    // selected whole, as is a folder name like "v1.2".
    const int chosen = int(dot > 0 ? dot : field->text().size());
    // Runs once control is back in the event loop, when the view has finished opening the editor.
    // With the field as context, the call is dropped if the field is deleted first.
    QTimer::singleShot(0, field, [field, chosen] {
        field->setFocus(Qt::OtherFocusReason);
        field->setSelection(0, chosen);
    });
    FileTreeOutlineView* view = m_view;
    connect(field, &RenameField::submitted, view, [view, item](const QString& name) {
        if (view->rowActions().commitRename)
            view->rowActions().commitRename(*item, name);
    });
    connect(field, &RenameField::cancelled, view, [view] {
        if (view->rowActions().cancelRename)
            view->rowActions().cancelRename();
    });
    return field;
}

void OutlineRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    const FileOutlineItem* item = m_view->outlineModel()->itemAt(index);
    if (!item)
        return;
    const OutlineRowGeometry g = OutlineRowGeometry::of(option.rect, *item);
    // Three pixels off the top and bottom leave a field 22 high in a 28 high row.
    editor->setGeometry(g.name.adjusted(-2, 3, 0, -3));
}

// Calls QObject's filter on purpose: the one in QStyledItemDelegate would commit or close the
// editor on Return, Tab, Escape and loss of focus.
bool OutlineRowDelegate::eventFilter(QObject* object, QEvent* event) { return QObject::eventFilter(object, event); }

} // namespace vantle
