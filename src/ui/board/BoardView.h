#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void syncColumns();
    void applyColumnHeight();
    // Tab follows focusOrder(): the window's focus chain is put in that
    // order, also for tiles reused for other cards after a scroll.
    void refreshTabOrder();

    BoardStore& m_store;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_row = nullptr;
    QHash<QString, ColumnView*> m_columns;
    QList<QString> m_order;
    AddColumnButton* m_addColumn = nullptr;
    ScanningOverlay* m_overlay = nullptr;
    double m_columnHeight = 0;
};

} // namespace vantle
