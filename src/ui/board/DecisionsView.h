#pragma once

#include "model/Card.h"

#include <QWidget>

#include <functional>

class QListView;

namespace vantle {

class BoardStore;
class DecisionRowDelegate;
class DecisionsModel;

// The decisions section: every decision card of the board, newest first,
// or an empty state. Rows are drawn as they scroll into view and kept by
// card id. A click on a row, or Return or Space on the row the keys are on,
// calls `onCardTap`; the arrows move between rows.
class DecisionsView : public QWidget {
    Q_OBJECT
public:
    DecisionsView(BoardStore& store, std::function<void(const Card&)> onCardTap, QWidget* parent = nullptr);

    QWidget* emptyState() const { return m_empty; }
    QListView* list() const { return m_list; }
    DecisionsModel& model() const { return *m_model; }
    DecisionRowDelegate& delegate() const { return *m_delegate; }
    // The cards of the rows, in list order.
    QList<Card> rows() const;
    // Where a row is drawn, in the list's viewport.
    QRect rowRect(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void tap(int row);

    BoardStore& m_store;
    std::function<void(const Card&)> m_onCardTap;
    QWidget* m_empty = nullptr;
    QListView* m_list = nullptr;
    DecisionsModel* m_model = nullptr;
    DecisionRowDelegate* m_delegate = nullptr;
    bool m_focusByKeys = false;
};

} // namespace vantle
