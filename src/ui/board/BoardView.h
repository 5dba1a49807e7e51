#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

#include <optional>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QWheelEvent;

namespace vantle {

class AddColumnButton;
class BoardStore;
class ColumnView;
class ScanningOverlay;

// The board section: the strip of columns in the store's order, the
// add-column control after them, and the dimming notice while a meeting
// scan runs. Column views are kept by column id for as long as their
// column exists; a change of the store never rebuilds the strip.
class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(BoardStore& store, QWidget* parent = nullptr);

    ColumnView* columnView(const QString& columnId) const { return m_columns.value(columnId); }
    // The column views in strip order.
    QList<ColumnView*> columnViews() const;
    AddColumnButton* addColumnButton() const { return m_addColumn; }
    ScanningOverlay* scanningOverlay() const { return m_overlay; }
    QScrollArea* scrollArea() const { return m_scroll; }
    double columnHeight() const { return m_columnHeight; }
    // The board's focusable controls in screen order: columns left to
    // right, in each its header, its cards top to bottom (each tile before
    // its own controls), its composer and foot; "Add column" last.
    QList<QWidget*> focusOrder() const;
    // Gives the tile of `cardId` the keyboard, scrolled into view.
    bool focusCard(const QString& cardId);
    // Gives the keyboard to a column's own control, as when its last card
    // went: its "Add a card", else its header.
    bool focusColumn(const QString& columnId);
    // The same on the column's title, where a column's own commands start.
    bool focusColumnTitle(const QString& columnId);
    // How often the focus chain was put in screen order.
    int tabOrderBuilds() const { return m_tabOrderBuilds; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncColumns();
    void applyColumnHeight();
    // Tab follows focusOrder(): the window's focus chain is put in that
    // order when the board has changed since it last was (columns, cards,
    // tiles reused for other cards after a scroll, controls shown, hidden
    // or made), not on every Tab.
    void refreshTabOrder();
    void markTabOrderStale();
    // The column after `columnId` in the strip that stays, else the one before.
    std::optional<QString> neighbourOf(const QString& columnId, const QSet<QString>& staying) const;
    // Scrolls the strip to the column, now and once it is laid out.
    void reveal(ColumnView* column);
    // The wheel's turn on the strip as a sideways scroll, where it is one.
    bool scrollSideways(QWheelEvent* wheel);
    // Whether a point of the strip's viewport lies on a column's cards.
    bool overCards(const QPoint& inViewport) const;

    BoardStore& m_store;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_row = nullptr;
    QHash<QString, ColumnView*> m_columns;
    QList<QString> m_order;
    AddColumnButton* m_addColumn = nullptr;
    ScanningOverlay* m_overlay = nullptr;
    double m_columnHeight = 0;
    bool m_tabOrderStale = true;
    QTimer m_tabOrderTimer;
    int m_tabOrderBuilds = 0;
};

} // namespace vantle
