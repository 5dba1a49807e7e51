#include "BoardView.h"

#include "ui/components/AccessibleRole.h"

#include "AddColumnButton.h"
#include "BoardLayout.h"
#include "CardView.h"
#include "ColumnView.h"
#include "ScanningOverlay.h"

#include "store/BoardStore.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <tuple>

namespace vantle {

BoardView::BoardView(BoardStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setAccessibleName(QStringLiteral("Board"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Board"));
    AccessibleRole::set(m_scroll, QAccessible::Pane);
    m_scroll->setFocusPolicy(Qt::NoFocus); // its columns' controls are the stops
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(BoardLayout::kStripPadding, BoardLayout::kStripPadding, BoardLayout::kStripPadding,
                              BoardLayout::kStripPadding);
    m_row->setSpacing(BoardLayout::kColumnSpacing);
    m_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_addColumn = new AddColumnButton(store, m_columnHeight, m_strip);
    m_row->addWidget(m_addColumn, 0, Qt::AlignTop);
    m_row->addStretch(1);
    m_scroll->setWidget(m_strip);

    m_overlay = new ScanningOverlay(this);

    connect(&store, &BoardStore::columnsChanged, this, &BoardView::syncColumns);
    connect(&store, &BoardStore::isScanningGranolaChanged, this,
            [this] { m_overlay->setScanning(m_store.isScanningGranola()); });
    syncColumns();
    m_overlay->setScanning(store.isScanningGranola());
}

QList<ColumnView*> BoardView::columnViews() const {
    QList<ColumnView*> views;
    for (const QString& id : m_order)
        views << m_columns.value(id);
    return views;
}

void BoardView::syncColumns() {
    QList<QString> order;
    QSet<QString> present;
    for (const Column& column : m_store.columns()) {
        order << column.id;
        present.insert(column.id);
        if (ColumnView* view = m_columns.value(column.id)) {
            if (view->column() != column)
                view->setColumn(column);
        } else {
            auto* created = new ColumnView(m_store, column, m_columnHeight, m_strip);
            m_columns.insert(column.id, created);
        }
    }
    for (auto it = m_columns.begin(); it != m_columns.end();) {
        if (!present.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_columns.erase(it);
        } else {
            ++it;
        }
    }
    if (order != m_order) {
        // Only the layout's order changes; the column widgets stay.
        for (const QString& id : std::as_const(order))
            m_row->removeWidget(m_columns.value(id));
        for (qsizetype i = 0; i < order.size(); ++i)
            m_row->insertWidget(int(i), m_columns.value(order[i]), 0, Qt::AlignTop);
        m_order = order;
    }
    for (ColumnView* view : std::as_const(m_columns))
        view->show();
    // Once the new columns have their controls.
    QMetaObject::invokeMethod(this, &BoardView::refreshTabOrder, Qt::QueuedConnection);
}

QList<QWidget*> BoardView::focusOrder() const {
    struct Entry {
        QWidget* widget;
        int column;
        int band; // above the column's list, in it, below it
        int unitTop;
        int inUnit; // the tile first, then its controls
        QPoint at;
    };
    QList<Entry> entries;
    const QList<ColumnView*> columns = columnViews();
    const auto collect = [&entries](QWidget* root, int column) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : std::as_const(widgets)) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root->window()) ||
                !widget->isEnabled() || widget->focusProxy())
                continue;
            QWidget* unit = widget;
            for (QWidget* up = widget; up && up != root; up = up->parentWidget()) {
                if (qobject_cast<CardView*>(up)) {
                    unit = up;
                    break;
                }
            }
            // The list's tiles (also those scrolled past its bottom edge)
            // and its composer come between the header and the foot.
            int band = 1;
            if (auto* view = qobject_cast<ColumnView*>(root)) {
                CardListView* list = view->list();
                if (widget != list && !list->isAncestorOf(widget))
                    band = widget->mapTo(root, QPoint()).y() < list->y() ? 0 : 2;
            }
            entries.append({widget, column, band, unit->mapTo(root, QPoint()).y(), unit == widget ? 0 : 1,
                            widget->mapTo(root, QPoint())});
        }
    };
    for (int c = 0; c < columns.size(); ++c)
        collect(columns[c], c);
    collect(m_addColumn, int(columns.size()));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::make_tuple(a.column, a.band, a.unitTop, a.inUnit, a.at.y(), a.at.x()) <
               std::make_tuple(b.column, b.band, b.unitTop, b.inUnit, b.at.y(), b.at.x());
    });
    QList<QWidget*> order;
    for (const Entry& entry : std::as_const(entries))
        order.append(entry.widget);
    return order;
}

void BoardView::refreshTabOrder() {
    const QList<QWidget*> order = focusOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool BoardView::focusNextPrevChild(bool next) {
    // Tiles come and go with the scroll: the order is taken as it is now.
    refreshTabOrder();
    return QWidget::focusNextPrevChild(next);
}

bool BoardView::focusCard(const QString& cardId) {
    const std::optional<BoardStore::CardLocation> found = m_store.findCard(cardId);
    if (!found)
        return false;
    ColumnView* column = m_columns.value(found->columnId);
    if (!column)
        return false;
    CardView* tile = column->list()->revealCard(cardId);
    if (!tile)
        return false;
    m_scroll->ensureWidgetVisible(column, 0, 0);
    tile->setFocus(Qt::TabFocusReason);
    return true;
}

void BoardView::applyColumnHeight() {
    for (ColumnView* view : std::as_const(m_columns))
        view->setColumnHeight(m_columnHeight);
    m_addColumn->setColumnHeight(m_columnHeight);
}

void BoardView::resizeEvent(QResizeEvent*) {
    // The scroll area fills the board and shows no scroll bars: its viewport
    // is as high as the board.
    const double height = BoardLayout::columnHeight(this->height());
    if (height != m_columnHeight) {
        m_columnHeight = height;
        applyColumnHeight();
    }
    m_overlay->setGeometry(rect());
}

void BoardView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::appBackground().resolved()); }

} // namespace vantle
