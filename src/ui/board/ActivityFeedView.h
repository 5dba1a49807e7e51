#pragma once

#include "model/CardEvent.h"
#include "ui/editor/core/EditorScheduler.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vantle {

// The inspector's "Activity" section: one row per event of the card, oldest
// first, each with its symbol, sentence and relative time. While shown, the
// times are redrawn whenever one of them would read otherwise.
class ActivityFeedView : public QWidget {
    Q_OBJECT
public:
    // `scheduler` times the redraws; it must outlive the view or be taken
    // away first with stopRefreshing().
    explicit ActivityFeedView(EditorScheduler& scheduler, QWidget* parent = nullptr);

    void setEvents(const QList<CardEvent>& events);
    // Calls off the next redraw and schedules no more.
    void stopRefreshing();
    QList<QLabel*> sentences() const;
    // The relative times, in the rows' order.
    QList<QLabel*> times() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<QLabel*> labels(const QString& name) const;
    void fill(QWidget* row, const CardEvent& event, double now);
    void refreshTimes();
    void scheduleRefresh();
    void cancelRefresh();

    EditorScheduler* m_scheduler;
    std::optional<EditorScheduler::Token> m_refresh;
    QList<CardEvent> m_events;
    QVBoxLayout* m_list = nullptr;
    QHash<QString, QWidget*> m_rows;
};

} // namespace vantle
