#pragma once

#include "AddColumnModel.h"

#include <QWidget>

class QLineEdit;

namespace vantle {

class BoardStore;
class InteractiveButton;
class StyledButton;

// The add-column control at the end of the strip: a collapsed button, or an
// inline form that adds a column with the typed title.
class AddColumnButton : public QWidget {
    Q_OBJECT
public:
    AddColumnButton(BoardStore& store, double columnHeight, QWidget* parent = nullptr);

    void setColumnHeight(double columnHeight);
    const AddColumnModel& model() const { return m_model; }
    StyledButton* collapsedButton() const { return m_collapsed; }
    QLineEdit* field() const { return m_field; }
    StyledButton* addButton() const { return m_add; }
    InteractiveButton* cancelButton() const { return m_cancel; }

signals:
    // A column was added from the form while it had the keys: the board
    // gives them to the new column.
    void columnAddedByKeys(const QString& columnId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit();
    void cancel();
    // Collapses the form; with `keepKeys`, the collapsed button has them.
    void closeForm(bool keepKeys);
    void refresh();

    BoardStore& m_store;
    AddColumnModel m_model;
    double m_columnHeight;
    StyledButton* m_collapsed = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_field = nullptr;
    StyledButton* m_add = nullptr;
    InteractiveButton* m_cancel = nullptr;
};

} // namespace vantle
