/*
 * Shows the activity rows under a heading and keeps their relative times current with a single
 * pending timer. scheduleRefresh() asks when the soonest time on screen will change and sets the
 * timer for then; when it fires, the times are redrawn and the next timer is set. Showing the view
 * or drawing its rows leads back to scheduleRefresh(), and hiding the view cancels the timer.
 */
#include "ActivityFeedView.h"

#include "ActivityFeedText.h"
#include "ActivityRows.h"
#include "InspectorSection.h"

#include "platform/Clock.h"
#include "ui/components/Theme.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantle {

ActivityFeedView::ActivityFeedView(EditorScheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_scheduler(&scheduler) {
    auto* activity = new QVBoxLayout(this);
    activity->setContentsMargins(0, 16, 0, 0);
    activity->setSpacing(8);
    activity->addWidget(inspectorHeading(QStringLiteral("Activity"), Theme::textSecondary(), this));
    m_rows = new ActivityRows(this);
    m_rows->setAccessibleName(QStringLiteral("Activity"));
    activity->addWidget(m_rows);
    // A scroll that brings rows into view may bring a sooner change with them.
    connect(m_rows, &ActivityRows::drawn, this, &ActivityFeedView::scheduleRefresh);
}

// Sets no timer itself: changed rows repaint, and their drawn signal leads to one.
void ActivityFeedView::setEvents(const QList<CardEvent>& events) {
    m_rows->setEvents(events);
}

QStringList ActivityFeedView::sentences() const {
    QStringList sentences;
    for (int row = 0; row < m_rows->rowCount(); ++row)
        sentences << m_rows->sentence(row);
    return sentences;
}

QStringList ActivityFeedView::times() const {
    QStringList times;
    const auto [first, end] = m_rows->rowsInView();
    for (int row = first; row < end; ++row)
        times << m_rows->time(row);
    return times;
}

void ActivityFeedView::refreshTimes() {
    m_rows->refreshTimesInView(Clock::now());
}

void ActivityFeedView::scheduleRefresh() {
    if (!m_scheduler || !isVisible()) {
        cancelRefresh();
        return;
    }
    const double now = Clock::now();
    const auto [first, end] = m_rows->rowsInView();
    double seconds = std::numeric_limits<double>::max();
    for (int row = first; row < end; ++row)
        seconds =
            std::min(seconds, ActivityFeedText::secondsUntilChange(m_rows->events().at(row).createdAt, now));
    if (first >= end) {
        cancelRefresh();
        return;
    }
    // A little past the change, so that it has happened; never a busy loop.
    constexpr double kDay = 86400;
    // 30 seconds to go makes 30001 ms and a change due at once 51 ms. One further off than a day
    // gets a refresh after a day, which schedules again; the cap also keeps the value within an
    // int.
    const int milliseconds = int(std::ceil(std::clamp(seconds, 0.05, kDay) * 1000)) + 1;
    const double at = now + milliseconds / 1000.0;
    // One that runs sooner stays: it schedules the next when it has run.
    if (m_refresh && m_refreshAt <= at)
        return;
    cancelRefresh();
    m_refreshAt = at;
    m_refresh = m_scheduler->after(milliseconds, [this] {
        // Cleared first: scheduleRefresh() would otherwise take this spent token for a sooner
        // refresh still to come, and set nothing.
        m_refresh.reset();
        refreshTimes();
        scheduleRefresh();
    });
}

void ActivityFeedView::cancelRefresh() {
    if (m_refresh && m_scheduler)
        m_scheduler->cancel(*m_refresh);
    m_refresh.reset();
}

void ActivityFeedView::stopRefreshing() {
    // Has to come before the pointer is cleared, since cancelRefresh() reaches the scheduler
    // through it.
    cancelRefresh();
    m_scheduler = nullptr;
}

void ActivityFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // No timer ran while the view was hidden, so the times may be old.
    refreshTimes();
    scheduleRefresh();
}

void ActivityFeedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelRefresh();
}

} // namespace vantle
