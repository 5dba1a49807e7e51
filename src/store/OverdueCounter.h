#pragma once

#include "model/Card.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace vantle {

// Counts the overdue cards of the board. Each distinct due-date text is
// parsed at most once per day: the answers are kept until the day changes.
class OverdueCounter {
public:
    // Cards with a due date strictly before `today`; done cards and due
    // dates that do not parse never count.
    qint64 count(const QHash<QString, QList<Card>>& cardsByColumn, QDate today);

    // The present day in the user's time zone.
    static QDate currentDay();

private:
    QHash<QString, bool> m_overdueByIsoDate;
    QDate m_cacheDay; // null until the first count
};

} // namespace vantle
