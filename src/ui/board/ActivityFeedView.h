#pragma once

#include "model/CardEvent.h"
#include "ui/editor/core/EditorScheduler.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vantle {

class ActivityRows;

// The inspector's "Activity" section: its heading, then one row per event of
// the card, oldest first. While shown, the times of the rows on screen are
// redrawn when one of them would read otherwise; nothing else runs.
class ActivityFeedView : public QWidget {
    Q_OBJECT
public:
    // `scheduler` times the redraws; it must outlive the view or be taken
    // away first with stopRefreshing().
    explicit ActivityFeedView(EditorScheduler& scheduler, QWidget* parent = nullptr);

    void setEvents(const QList<CardEvent>& events);
    // Calls off the next redraw and schedules no more.
    void stopRefreshing();
    ActivityRows* rows() const { return m_rows; }
    // Every row's sentence, oldest first.
    QStringList sentences() const;
    // The relative times of the rows on screen, in the rows' order.
    QStringList times() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshTimes();
    void scheduleRefresh();
    void cancelRefresh();

    EditorScheduler* m_scheduler;
    std::optional<EditorScheduler::Token> m_refresh;
    // When the scheduled redraw runs, in the clock's seconds.
    double m_refreshAt = 0;
    ActivityRows* m_rows = nullptr;
};

} // namespace vantle
