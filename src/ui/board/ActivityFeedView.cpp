#include "ActivityFeedView.h"

#include "ActivityFeedText.h"
#include "InspectorSection.h"

#include "platform/Clock.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyedRows.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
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
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    activity->addLayout(m_list);
}

QList<QLabel*> ActivityFeedView::labels(const QString& name) const {
    QList<QLabel*> labels;
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget* row = m_list->itemAt(i)->widget()) {
            if (auto* label = row->findChild<QLabel*>(name))
                labels << label;
        }
    }
    return labels;
}

QList<QLabel*> ActivityFeedView::sentences() const {
    return labels(QStringLiteral("sentence"));
}

QList<QLabel*> ActivityFeedView::times() const {
    return labels(QStringLiteral("time"));
}

void ActivityFeedView::fill(QWidget* row, const CardEvent& event, double now) {
    row->findChild<QLabel*>(QStringLiteral("icon"))
        ->setPixmap(Symbols::pixmap(ActivityFeedText::symbol(event.kind), 10, QFont::Normal,
                                    Theme::textSecondary().resolved(), devicePixelRatioF()));
    row->findChild<QLabel*>(QStringLiteral("sentence"))->setText(ActivityFeedText::sentence(event));
    row->findChild<QLabel*>(QStringLiteral("time"))
        ->setText(ActivityFeedText::relativeTime(event.createdAt, now));
}

void ActivityFeedView::setEvents(const QList<CardEvent>& events) {
    m_events = events;
    const double now = Clock::now();
    syncKeyedRows(
        m_list, m_rows, events, [](const CardEvent& event) { return event.id; },
        [&](const CardEvent& event) {
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            auto* icon = new QLabel(row);
            icon->setObjectName(QStringLiteral("icon"));
            icon->setFixedWidth(14);
            icon->setAlignment(Qt::AlignCenter);
            auto* sentence = new QLabel(row);
            sentence->setObjectName(QStringLiteral("sentence"));
            sentence->setTextFormat(Qt::PlainText);
            sentence->setWordWrap(true);
            sentence->setFont(Fonts::system(13));
            colorLabel(sentence, Theme::textSecondary());
            auto* time = new QLabel(row);
            time->setObjectName(QStringLiteral("time"));
            time->setTextFormat(Qt::PlainText);
            time->setFont(Fonts::system(11));
            colorLabel(time, Theme::textSecondary());
            layout->addWidget(icon, 0, Qt::AlignTop);
            layout->addWidget(sentence, 1);
            layout->addSpacing(8);
            layout->addWidget(time, 0, Qt::AlignTop);
            fill(row, event, now);
            return row;
        },
        [&](QWidget* row, const CardEvent& event) { fill(row, event, now); });
    scheduleRefresh();
}

void ActivityFeedView::refreshTimes() {
    const double now = Clock::now();
    for (const CardEvent& event : std::as_const(m_events)) {
        if (QWidget* row = m_rows.value(event.id))
            row->findChild<QLabel*>(QStringLiteral("time"))
                ->setText(ActivityFeedText::relativeTime(event.createdAt, now));
    }
}

void ActivityFeedView::scheduleRefresh() {
    cancelRefresh();
    if (!m_scheduler || !isVisible() || m_events.isEmpty())
        return;
    const double now = Clock::now();
    double seconds = std::numeric_limits<double>::max();
    for (const CardEvent& event : std::as_const(m_events))
        seconds = std::min(seconds, ActivityFeedText::secondsUntilChange(event.createdAt, now));
    // A little past the change, so that it has happened; never a busy loop.
    constexpr double kDay = 86400;
    const int milliseconds = int(std::ceil(std::clamp(seconds, 0.05, kDay) * 1000)) + 1;
    m_refresh = m_scheduler->after(milliseconds, [this] {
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
    cancelRefresh();
    m_scheduler = nullptr;
}

void ActivityFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTimes();
    scheduleRefresh();
}

void ActivityFeedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelRefresh();
}

} // namespace vantle
