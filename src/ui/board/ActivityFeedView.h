#pragma once

#include "model/CardEvent.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vantle {

// The inspector's "Activity" section: one row per event of the card, newest
// first, each with its symbol, sentence and relative time.
class ActivityFeedView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityFeedView(QWidget* parent = nullptr);

    void setEvents(const QList<CardEvent>& events);
    QList<QLabel*> sentences() const;

private:
    void fill(QWidget* row, const CardEvent& event, double now);

    QVBoxLayout* m_list = nullptr;
    QHash<QString, QWidget*> m_rows;
};

} // namespace vantle
