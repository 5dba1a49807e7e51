#include "RunTranscriptView.h"

#include "ui/components/AccessibleRole.h"

#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "TranscriptRow.h"
#include "ui/components/Fonts.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {


RunTranscriptView::RunTranscriptView(QWidget* parent) : QScrollArea(parent) {
    setAccessibleName(QStringLiteral("Transcript"));
    AccessibleRole::set(this, QAccessible::Pane);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);

    m_placeholder = new ThemedLabel(RunPanelModel::readingCardText, Fonts::system(13), Theme::textTertiary(), content);
    m_column->addWidget(m_placeholder);

    m_working = new QWidget(content);
    auto* working = new QHBoxLayout(m_working);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(8);
    working->addWidget(
        new ProgressIndicator(Theme::textSecondary(), ProgressIndicator::kSmallSize, m_working));
    working->addWidget(
        new ThemedLabel(RunPanelModel::workingText, Fonts::system(13), Theme::textTertiary(), m_working));
    working->addStretch(1);
    m_working->hide();
    m_column->addWidget(m_working);

    // The end anchor: the last row, one point high.
    auto* end = new QWidget(content);
    end->setFixedHeight(1);
    end->setObjectName(QStringLiteral("transcript-end"));
    m_column->addWidget(end);
    m_column->addStretch(1);
    setWidget(content);
    // setWidget() turns the fill on; the panel's own surface shows through.
    content->setAutoFillBackground(false);

    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Scrolling by hand (wheel, keys, the bar) lets go of the end until the
    // transcript changes again.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        m_pinned = false;
        m_scroll.stop();
    });
    // Rows measure their text after they are laid out: while pinned, the
    // view follows the content as it grows.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_pinned)
            return;
        if (m_scroll.state() == QAbstractAnimation::Running)
            m_scroll.setEndValue(maximum);
        else
            verticalScrollBar()->setValue(maximum);
    });
}

QWidget* RunTranscriptView::placeholder() const { return m_placeholder; }

void RunTranscriptView::setItems(const QList<Item>& items) {
    QWidget* content = widget();
    // An agent may use a tool call's id again in a later turn: each
    // occurrence of an id is a row of its own.
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const int occurrence = seen[item.id]++;
        const QString key = occurrence == 0 ? item.id : item.id + QChar(0x1F) + QString::number(occurrence);
        // Rows sit after the placeholder, in transcript order.
        const int position = int(i) + 1;
        TranscriptRow* row = m_byId.value(key);
        if (!row) {
            row = new TranscriptRow(item, content);
            row->setProperty("rowKey", key);
            m_column->insertWidget(position, row);
            m_rows.insert(i, row);
            m_byId.insert(key, row);
            continue;
        }
        const qsizetype at = m_rows.indexOf(row);
        if (at != i) {
            m_column->removeWidget(row);
            m_column->insertWidget(position, row);
            m_rows.move(at, i);
        }
        row->setItem(item);
    }
    // What is left after the transcript's rows belongs to items that are gone.
    while (m_rows.size() > items.size()) {
        TranscriptRow* stale = m_rows.takeLast();
        m_byId.remove(stale->property("rowKey").toString());
        m_column->removeWidget(stale);
        delete stale;
    }
    m_placeholder->setVisible(items.isEmpty());
    scrollToEnd(true);
}

void RunTranscriptView::setPhase(const Phase& phase) {
    const bool working = RunPanelModel::showsWorkingRow(phase);
    if (working == m_working->isVisibleTo(widget()))
        return;
    m_working->setVisible(working);
    scrollToEnd(true);
}

void RunTranscriptView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    QTimer::singleShot(0, this, [this] { scrollToEnd(false); });
}

void RunTranscriptView::scrollToEnd(bool animated) {
    m_pinned = true;
    QScrollBar* bar = verticalScrollBar();
    m_scroll.stop();
    if (!animated) {
        bar->setValue(bar->maximum());
        return;
    }
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_scroll);
    m_scroll.setStartValue(bar->value());
    m_scroll.setEndValue(bar->maximum());
    m_scroll.start();
}

} // namespace vantle
