/*
 * Counts overdue cards by looking up each due-date text in a cache of earlier answers before
 * parsing it. An answer holds only for the day it was worked out, so a different `today` empties
 * the cache first.
 */
#include "OverdueCounter.h"

#include "model/DueDate.h"
#include "platform/Clock.h"

#include <QDateTime>

#include <cmath>

namespace vantle {

qint64 OverdueCounter::count(const QHash<QString, QList<Card>>& cardsByColumn, QDate today) {
    if (today != m_cacheDay) {
        m_overdueByIsoDate.clear();
        m_cacheDay = today;
    }
    qint64 overdue = 0;
    for (const QList<Card>& cards : cardsByColumn) {
        for (const Card& card : cards) {
            if (!card.dueDate || card.isDone)
                continue;
            const auto cached = m_overdueByIsoDate.constFind(*card.dueDate);
            if (cached != m_overdueByIsoDate.cend()) {
                overdue += *cached ? 1 : 0;
                continue;
            }
            const std::optional<QDate> due = parseDueDay(*card.dueDate);
            if (!due)
                continue;
            // A card due today is not overdue yet: with today at 10 May, 9 May counts and 10 May
            // does not.
            const bool isOverdue = *due < today;
            m_overdueByIsoDate.insert(*card.dueDate, isOverdue);
            overdue += isOverdue ? 1 : 0;
        }
    }
    return overdue;
}

// The clock's seconds become rounded milliseconds, and the due calendar's time zone decides at
// which midnight the day changes.
QDate OverdueCounter::currentDay() {
    const qint64 ms = qint64(std::llround(Clock::now() * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, DueCalendar::current().timeZone).date();
}

} // namespace vantle
