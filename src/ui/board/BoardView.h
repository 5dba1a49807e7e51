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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncColumns();
    void applyColumnHeight();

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
