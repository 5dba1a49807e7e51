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

namespace vantle {

ActivityFeedView::ActivityFeedView(QWidget* parent) : QWidget(parent) {
    auto* activity = new QVBoxLayout(this);
    activity->setContentsMargins(0, 16, 0, 0);
    activity->setSpacing(8);
    activity->addWidget(inspectorHeading(QStringLiteral("Activity"), Theme::textSecondary(), this));
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    activity->addLayout(m_list);
}

QList<QLabel*> ActivityFeedView::sentences() const {
    QList<QLabel*> labels;
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget* row = m_list->itemAt(i)->widget()) {
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("sentence")))
                labels << label;
        }
    }
    return labels;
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
}

} // namespace vantle
