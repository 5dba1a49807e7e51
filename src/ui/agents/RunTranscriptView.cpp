#include "RunTranscriptView.h"

#include "ui/components/AccessibleRole.h"

#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "TranscriptRow.h"
#include "ui/components/Fonts.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QElapsedTimer>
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

    m_history = new QWidget(content);
    m_pages = new QVBoxLayout(m_history);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->setSpacing(12);
    m_history->hide();
    m_column->addWidget(m_history);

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
        m_keepFromBottom.reset();
        m_scroll.stop();
    });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &RunTranscriptView::buildIfNearTop);
    // Rows measure their text after they are laid out: while pinned, the
    // view follows the content as it grows.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // Rows made above what a person reads keep it in place.
        if (!m_pinned) {
            if (m_keepFromBottom)
                verticalScrollBar()->setValue(maximum - *m_keepFromBottom);
            return;
        }
        if (m_scroll.state() == QAbstractAnimation::Running)
            m_scroll.setEndValue(maximum);
        else
            verticalScrollBar()->setValue(maximum);
    });
}

QWidget* RunTranscriptView::placeholder() const { return m_placeholder; }

void RunTranscriptView::setItems(const QList<Item>& items) {
    // An agent may use a tool call's id again in a later turn: each
    // occurrence of an id is a row of its own.
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(items.size());
    for (const Item& item : items) {
        const int occurrence = seen[item.id]++;
        keys.append(occurrence == 0 ? item.id : item.id + QChar(0x1F) + QString::number(occurrence));
    }
    // The earlier rows stay where they are; items only change there in
    // place. Anything else (a new start) makes the rows anew, from the end.
    bool historyHolds = items.size() >= m_firstRow + m_historyRows;
    for (qsizetype j = 0; historyHolds && j < m_historyRows; ++j)
        historyHolds = m_rows[j]->property("rowKey").toString() == keys[m_firstRow + j];
    m_items = items;
    m_keys = keys;
    // A flood of new items opens again at its end, like a long transcript.
    const bool flood = items.size() - m_firstRow - m_rows.size() > kFirstRows;
    if (m_rows.isEmpty() || !historyHolds || flood)
        clearRows();

    for (qsizetype j = 0; j < m_historyRows; ++j)
        m_rows[j]->setItem(items[m_firstRow + j]);
    // A row shown in a shown column lays the column out at once: new rows
    // are shown with the layout off, and laid out together after.
    m_column->setEnabled(false);
    bool made = false;
    for (qsizetype i = m_firstRow + m_historyRows; i < items.size(); ++i) {
        const Item& item = items[i];
        const qsizetype at = i - m_firstRow;
        // Rows sit after the placeholder and the earlier rows, in order.
        const int position = int(at - m_historyRows) + 2;
        TranscriptRow* row = m_byId.value(keys[i]);
        if (!row) {
            row = makeRow(item, keys[i], widget());
            m_column->insertWidget(position, row);
            m_rows.insert(at, row);
            if (widget()->isVisible())
                row->show();
            made = true;
            continue;
        }
        const qsizetype was = m_rows.indexOf(row);
        if (was != at) {
            m_column->removeWidget(row);
            m_column->insertWidget(position, row);
            m_rows.move(was, at);
        }
        row->setItem(item);
    }
    m_column->setEnabled(true);
    if (made)
        m_column->invalidate();
    // What is left after the transcript's rows belongs to items that are gone.
    while (m_rows.size() > items.size() - m_firstRow) {
        TranscriptRow* stale = m_rows.takeLast();
        m_byId.remove(stale->property("rowKey").toString());
        delete stale;
    }
    m_placeholder->setVisible(items.isEmpty());
    scrollToEnd(true);
}

void RunTranscriptView::clearRows() {
    qDeleteAll(m_rows);
    m_rows.clear();
    m_byId.clear();
    m_historyRows = 0;
    while (QLayoutItem* page = m_pages->takeAt(0)) {
        delete page->widget();
        delete page;
    }
    m_history->hide();
    m_firstRow = std::max<qsizetype>(0, m_items.size() - kFirstRows);
}

TranscriptRow* RunTranscriptView::makeRow(const Item& item, const QString& key, QWidget* parent) {
    auto* row = new TranscriptRow(item, parent);
    // Its text is laid out at the width it will have.
    const QMargins margins = m_column->contentsMargins();
    row->resize(std::max(0, widget()->width() - margins.left() - margins.right()), row->height());
    row->setProperty("rowKey", key);
    m_byId.insert(key, row);
    return row;
}

void RunTranscriptView::buildIfNearTop() {
    if (m_firstRow == 0 || m_buildPending)
        return;
    // At the end, the rows made fill the view; a person reading earlier rows
    // gets more before reaching the top.
    if (m_pinned || verticalScrollBar()->value() >= viewport()->height())
        return;
    m_buildPending = true;
    QTimer::singleShot(0, this, &RunTranscriptView::buildEarlier);
}

void RunTranscriptView::buildEarlier() {
    m_buildPending = false;
    if (m_firstRow == 0)
        return;
    QElapsedTimer slice;
    slice.start();
    // What the person reads stays in place: the rows come above it.
    if (!m_pinned && !m_keepFromBottom)
        m_keepFromBottom = verticalScrollBar()->maximum() - verticalScrollBar()->value();
    m_history->show();
    // A row shown in a shown column lays the column out at once: the
    // slice's rows are laid out together after it.
    m_column->setEnabled(false);
    m_pages->setEnabled(false);
    const QMargins margins = m_column->contentsMargins();
    while (m_firstRow > 0 && slice.elapsed() < kBuildSliceMs) {
        --m_firstRow;
        QWidget* page = m_pages->count() > 0 ? m_pages->itemAt(0)->widget() : nullptr;
        if (!page || page->layout()->count() >= kPageRows) {
            page = new QWidget(m_history);
            auto* rows = new QVBoxLayout(page);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(12);
            page->resize(widget()->width() - margins.left() - margins.right(), 0);
            m_pages->insertWidget(0, page);
            page->show();
        }
        TranscriptRow* row = makeRow(m_items[m_firstRow], m_keys[m_firstRow], page);
        static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, row);
        row->show();
        m_rows.prepend(row);
        ++m_historyRows;
    }
    m_pages->setEnabled(true);
    m_column->setEnabled(true);
    m_pages->invalidate();
    // Once laid out, the view may still be near its top.
    QTimer::singleShot(0, this, &RunTranscriptView::buildIfNearTop);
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
    m_keepFromBottom.reset();
    QScrollBar* bar = verticalScrollBar();
    // A scroll under way goes on to the new end: a stream restarting it
    // every frame would keep it in its slow start, ever further behind.
    if (animated && m_scroll.state() == QAbstractAnimation::Running) {
        m_scroll.setEndValue(bar->maximum());
        return;
    }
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
