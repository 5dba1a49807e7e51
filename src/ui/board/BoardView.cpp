#include "BoardView.h"

#include "ui/components/AccessibleRole.h"

#include "AddColumnButton.h"
#include "BoardLayout.h"
#include "CardListView.h"
#include "CardView.h"
#include "ColumnView.h"
#include "InspectorCover.h"
#include "ScanningOverlay.h"

#include "store/BoardStore.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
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
    // The desktop's thin bar over the strip while it scrolls (the style's
    // transient bars); never one up the side: the strip is as high as the board.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    m_scroll->viewport()->installEventFilter(this);

    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_strip);
    m_row->setContentsMargins(BoardLayout::kStripPadding, BoardLayout::kStripPadding, BoardLayout::kStripPadding,
                              BoardLayout::kStripPadding);
    m_row->setSpacing(BoardLayout::kColumnSpacing);
    m_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_addColumn = new AddColumnButton(store, m_columnHeight, m_strip);
    connect(m_addColumn, &AddColumnButton::columnAddedByKeys, this, [this](const QString& id) { focusColumn(id); });
    m_row->addWidget(m_addColumn, 0, Qt::AlignTop);
    m_row->addStretch(1);
    m_scroll->setWidget(m_strip);

    m_overlay = new ScanningOverlay(this);

    m_tabOrderTimer.setSingleShot(true);
    m_tabOrderTimer.setInterval(100);
    connect(&m_tabOrderTimer, &QTimer::timeout, this, [this] {
        if (m_tabOrderStale)
            refreshTabOrder();
    });
    connect(&store, &BoardStore::cardsByColumnChanged, this, &BoardView::markTabOrderStale);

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
    // A column that goes with the keys in it (deleted by keys) hands them
    // to its neighbour: the next column, else the one before.
    QWidget* focus = QApplication::focusWidget();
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
            connect(created->list(), &CardListView::tilesRebound, this, &BoardView::markTabOrderStale);
            connect(created, &ColumnView::revealRequested, this, [this, created] { reveal(created); });
            m_columns.insert(column.id, created);
        }
    }
    for (auto it = m_columns.begin(); it != m_columns.end();) {
        if (!present.contains(it.key())) {
            if (focus && it.value()->isAncestorOf(focus)) {
                if (const std::optional<QString> neighbour = neighbourOf(it.key(), present))
                    focusColumnTitle(*neighbour);
            }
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
    markTabOrderStale();
}

QList<QWidget*> BoardView::focusOrder() const {
    struct Entry {
        QWidget* widget;
        int column;
        int band;       // above the column's list, in it, below it
        qsizetype unit; // in the list: the card's place, its footer after every card
        int inUnit;     // the tile first, then its controls
        QRect rect;     // in the column
        int row = 0;    // controls side by side share a row, whatever their heights
    };
    QList<Entry> entries;
    const QList<ColumnView*> columns = columnViews();
    const auto collect = [&entries](QWidget* root, int column) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        auto* view = qobject_cast<ColumnView*>(root);
        CardListView* list = view ? view->list() : nullptr;
        for (QWidget* widget : std::as_const(widgets)) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root->window()) ||
                !widget->isEnabled() || widget->focusProxy())
                continue;
            CardView* tile = nullptr;
            for (QWidget* up = widget; up && up != root && !tile; up = up->parentWidget())
                tile = qobject_cast<CardView*>(up);
            int band = 1;
            qsizetype unit = 0;
            if (list && (widget == list || list->isAncestorOf(widget))) {
                // Tiles in their cards' order (also while they move, and those
                // scrolled past the list's edges), then the composer.
                unit = tile ? list->cardIndex(tile->card().id) : list->cards().size();
                if (unit < 0)
                    continue; // a removed card's tile on its way out
            } else if (list) {
                band = widget->mapTo(root, QPoint()).y() < list->y() ? 0 : 2;
            }
            entries.append({widget, column, band, unit, widget == tile ? 0 : 1,
                            QRect(widget->mapTo(root, QPoint()), widget->size())});
        }
    };
    for (int c = 0; c < columns.size(); ++c)
        collect(columns[c], c);
    collect(m_addColumn, int(columns.size()));
    const auto group = [](const Entry& e) { return std::make_tuple(e.column, e.band, e.unit, e.inUnit); };
    std::stable_sort(entries.begin(), entries.end(), [&group](const Entry& a, const Entry& b) {
        return std::make_tuple(group(a), a.rect.top()) < std::make_tuple(group(b), b.rect.top());
    });
    // A control starts a new row once it lies wholly below the row above.
    for (qsizetype i = 0, row = 0, bottom = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (i == 0 || group(entry) != group(entries[i - 1])) {
            row = 0;
            bottom = entry.rect.bottom();
        } else if (entry.rect.top() > bottom) {
            ++row;
            bottom = entry.rect.bottom();
        } else {
            bottom = std::max<qsizetype>(bottom, entry.rect.bottom());
        }
        entry.row = int(row);
    }
    std::stable_sort(entries.begin(), entries.end(), [&group](const Entry& a, const Entry& b) {
        return std::make_tuple(group(a), a.row, a.rect.left()) <
               std::make_tuple(group(b), b.row, b.rect.left());
    });
    QList<QWidget*> order;
    for (const Entry& entry : std::as_const(entries))
        order.append(entry.widget);
    return order;
}

void BoardView::refreshTabOrder() {
    m_tabOrderStale = false;
    ++m_tabOrderBuilds;
    // Every control that could take a stop reports its changes, also the
    // hidden ones that may show later.
    QList<QWidget*> watched = m_strip->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(watched))
        if (widget->focusPolicy() & Qt::TabFocus)
            widget->installEventFilter(this);
    const QList<QWidget*> order = focusOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool BoardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Wheel)
            return scrollSideways(static_cast<QWheelEvent*>(event));
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
        markTabOrderStale();
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        // A tile makes its controls on its first hover or focus.
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType())
            markTabOrderStale();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BoardView::markTabOrderStale() {
    m_tabOrderStale = true;
    // Settled changes are taken in soon, for a Tab that comes from outside
    // the board; a Tab inside it takes them in at once.
    m_tabOrderTimer.start();
}

bool BoardView::focusNextPrevChild(bool next) {
    if (m_tabOrderStale)
        refreshTabOrder();
    if (InspectorCover::focusNextPrev(this, next))
        return true;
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
    tile->setFocus(Qt::TabFocusReason);
    reveal(column);
    return true;
}

bool BoardView::focusColumn(const QString& columnId) {
    ColumnView* column = m_columns.value(columnId);
    if (!column)
        return false;
    for (QWidget* control :
         {static_cast<QWidget*>(column->footButton()), static_cast<QWidget*>(column->addButton()),
          static_cast<QWidget*>(column->titleButton())}) {
        if (control && control->isVisibleTo(window()) && control->isEnabled() &&
            (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::OtherFocusReason);
            reveal(column);
            return true;
        }
    }
    // A column with no control of its own for the keys (an empty Inbox):
    // the next one's.
    const qsizetype at = m_order.indexOf(columnId);
    return at >= 0 && at + 1 < m_order.size() && focusColumn(m_order.at(at + 1));
}

bool BoardView::focusColumnTitle(const QString& columnId) {
    ColumnView* column = m_columns.value(columnId);
    QWidget* title = column ? column->titleButton() : nullptr;
    if (!title || !title->isVisibleTo(window()) || !title->isEnabled() || !(title->focusPolicy() & Qt::TabFocus))
        return focusColumn(columnId);
    title->setFocus(Qt::OtherFocusReason);
    reveal(column);
    return true;
}

std::optional<QString> BoardView::neighbourOf(const QString& columnId, const QSet<QString>& staying) const {
    const qsizetype at = m_order.indexOf(columnId);
    for (qsizetype i = at + 1; at >= 0 && i < m_order.size(); ++i)
        if (staying.contains(m_order[i]))
            return m_order[i];
    for (qsizetype i = at - 1; i >= 0; --i)
        if (staying.contains(m_order[i]))
            return m_order[i];
    return std::nullopt;
}

void BoardView::reveal(ColumnView* column) {
    m_scroll->ensureWidgetVisible(column, 0, 0);
    // Once a column just added or moved is laid out too.
    QTimer::singleShot(0, column, [this, column] { m_scroll->ensureWidgetVisible(column, 0, 0); });
}

bool BoardView::scrollSideways(QWheelEvent* wheel) {
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    // A sideways wheel or a touchpad's sideways swipe: the scroll area's own.
    if (std::abs(angle.x()) >= std::abs(angle.y()))
        return false;
    // The strip never scrolls up and down: Shift and the wheel, anywhere,
    // or the wheel alone anywhere but over a column's cards (which scroll up
    // and down), scroll it sideways. A mouse without a sideways wheel
    // reaches the columns past the window's edge.
    if (!(wheel->modifiers() & Qt::ShiftModifier) && overCards(wheel->position().toPoint()))
        return false;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int step = !pixels.isNull()
                         ? -pixels.y()
                         : int(std::lround(-angle.y() / 120.0 * QApplication::wheelScrollLines() * bar->singleStep()));
    bar->setValue(bar->value() + step);
    wheel->accept();
    return true;
}

bool BoardView::overCards(const QPoint& inViewport) const {
    const QWidget* under = m_strip->childAt(m_strip->mapFrom(m_scroll->viewport(), inViewport));
    for (; under && under != m_strip; under = under->parentWidget()) {
        if (qobject_cast<const CardListView*>(under))
            return true;
    }
    return false;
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
