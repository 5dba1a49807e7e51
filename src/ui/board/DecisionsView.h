#pragma once

#include "model/Card.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantle {

class BoardStore;

// One decision as a row of the decisions list: seal, title, summary line
// (two lines at most) and meeting.
class DecisionRowView : public QWidget {
    Q_OBJECT
public:
    explicit DecisionRowView(const Card& card, QWidget* parent = nullptr);
    void setCard(const Card& card);
    const Card& card() const { return m_card; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* meetingLabel() const { return m_meeting; }

signals:
    void tapped(const Card& card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSummary();

    Card m_card;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_meeting = nullptr;
};

// The decisions section: every decision card of the board, newest first,
// or an empty state. A click on a row calls `onCardTap`.
class DecisionsView : public QWidget {
    Q_OBJECT
public:
    DecisionsView(BoardStore& store, std::function<void(const Card&)> onCardTap, QWidget* parent = nullptr);

    QWidget* emptyState() const { return m_empty; }
    // The rows in list order.
    QList<DecisionRowView*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    BoardStore& m_store;
    std::function<void(const Card&)> m_onCardTap;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QHash<QString, DecisionRowView*> m_rows;
};

} // namespace vantle
