#include "RunTranscriptView.h"

#include "AgentTextView.h"
#include "RunPanelModel.h"
#include "ThemedLabel.h"
#include "TranscriptRow.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/Fonts.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"
#include "ui/effects/Animation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vantle {

namespace {

using Case = ACPSessionController::TranscriptItem::Kind::Case;

const char* const kIndexProperty = "transcriptIndex";

qsizetype indexOf(const TranscriptRow* row) { return row->property(kIndexProperty).value<qsizetype>(); }

} // namespace

RunTranscriptView::RunTranscriptView(QWidget* parent) : QScrollArea(parent) {
    setAccessibleName(QStringLiteral("Transcript"));
    // It takes the keys to scroll what it shows: a document to read, not a
    // pane that only holds others.
    AccessibleRole::set(this, QAccessible::Document);
    setFrameShape(QFrame::NoFrame);
    // The rows are placed by hand: a layout over every row would lay them
    // all out again for each change.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    m_content = new QWidget;
    m_placeholder = new ThemedLabel(RunPanelModel::readingCardText, Fonts::system(13), Theme::textTertiary(), m_content);
    m_placeholder->show();

    m_working = new QWidget(m_content);
    auto* working = new QHBoxLayout(m_working);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(8);
    working->addWidget(
        new ProgressIndicator(Theme::textSecondary(), ProgressIndicator::kSmallSize, m_working));
    working->addWidget(
        new ThemedLabel(RunPanelModel::workingText, Fonts::system(13), Theme::textTertiary(), m_working));
    working->addStretch(1);
    m_working->hide();

    setWidget(m_content);
    // The rows stand on the panel's surface, painted here too: an opaque
    // content scrolls by moving what is drawn, and only what comes into view
    // is painted (a stream scrolls it every frame).
    ThemeBinding::paletteRole(m_content, QPalette::Window, Theme::surface());
    m_content->setAutoFillBackground(true);
    // It grows with every row: only the part that grew is painted, not all
    // that shows.
    m_content->setAttribute(Qt::WA_StaticContents);

    connect(&m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Text being selected stays under the pointer.
        if (isSelecting()) {
            m_scroll.stop();
            return;
        }
        setScroll(value.toInt());
        relayout(anchor());
    });
    // The person scrolled (wheel, keys, the bar, a jump to a row): the view
    // follows new output again only once they are back at its end.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        // Not the person: this view's own scrolling, or the bar kept in its
        // range as rows are measured and placed.
        if (m_scrolling || m_relayingOut)
            return;
        m_scroll.stop();
        m_following = value >= verticalScrollBar()->maximum();
        relayout(anchor());
    });
    relayout({});
}

QWidget* RunTranscriptView::placeholder() const { return m_placeholder; }

QList<TranscriptRow*> RunTranscriptView::rows() const {
    QList<TranscriptRow*> rows;
    for (const auto& [index, row] : m_made)
        rows.append(row);
    return rows;
}

QList<qsizetype> RunTranscriptView::madeIndexes() const {
    QList<qsizetype> indexes;
    for (const auto& [index, row] : m_made)
        indexes.append(index);
    return indexes;
}

TranscriptRow* RunTranscriptView::row(const QString& id) const {
    for (qsizetype i = 0; i < items().size(); ++i) {
        if (items().at(i).id == id) {
            const auto made = m_made.find(i);
            return made == m_made.end() ? nullptr : made->second;
        }
    }
    return nullptr;
}

void RunTranscriptView::setItems(const QList<Item>& items) {
    setLiveItems(std::make_shared<const QList<Item>>(items));
}

void RunTranscriptView::setLiveItems(std::shared_ptr<const QList<Item>> live) {
    m_items = std::move(live);
    const QList<Item>& items = *m_items;
    const Anchor kept = anchor();
    const qsizetype before = m_ids.size();
    // The controller adds at the end and changes items in place; anything
    // else (a start over, an item put before the note that closed a stopped
    // turn) changes the transcript from its first changed id on. The ids of
    // the made rows and of the last item tell which, without reading all.
    bool inPlace = items.size() >= before && (before == 0 || items[before - 1].id == m_ids.at(before - 1));
    for (auto it = m_made.begin(); inPlace && it != m_made.end(); ++it)
        inPlace = items[it->first].id == m_ids.at(it->first);
    qsizetype from = before;
    if (!inPlace) {
        from = 0;
        while (from < std::min(before, items.size()) && items[from].id == m_ids.at(from))
            ++from;
        for (auto it = m_made.lower_bound(from); it != m_made.end();) {
            release(it->second);
            it = m_made.erase(it);
        }
        m_heights.truncate(from);
        m_ids.resize(from);
    }
    // A made row updates itself; an item not made has only its height to
    // follow, and only the last one grows.
    for (const auto& [index, row] : m_made)
        row->setItem(items[index]);
    if (inPlace && from > 0 && !m_made.count(from - 1) && !(items[from - 1] == m_last))
        m_heights.set(from - 1, estimate(items[from - 1]));
    for (qsizetype i = from; i < items.size(); ++i) {
        m_ids.append(items[i].id);
        m_heights.append(estimate(items[i]));
    }
    m_last = items.isEmpty() ? Item{} : items.last();

    m_placeholder->setVisible(items.isEmpty());
    if (m_following && !isSelecting())
        scrollToEnd(true);
    relayout(kept);
}

void RunTranscriptView::setPhase(const Phase& phase, bool turnEnding) {
    const bool working = RunPanelModel::showsWorkingRow(phase, turnEnding);
    if (working == m_working->isVisibleTo(m_content))
        return;
    m_working->setVisible(working);
    if (m_following && !isSelecting())
        scrollToEnd(true);
    relayout(anchor());
}

RunTranscriptView::Anchor RunTranscriptView::anchor() const {
    if (m_heights.size() == 0)
        return {};
    const qint64 y = verticalScrollBar()->value() - rowsTop();
    const qsizetype row = m_heights.rowAt(y);
    return {row, y - m_heights.offset(row)};
}

int RunTranscriptView::rowsTop() const {
    return kMargin + (m_placeholder->isVisibleTo(m_content) ? m_placeholder->sizeHint().height() + kSpacing : 0);
}

int RunTranscriptView::contentWidth() const {
    // A scroll bar drawn over the content makes each scroll step paint all
    // that shows again; a content clear of it is moved as it was drawn.
    // Asked for at every item that comes: the bar's room is found once for
    // each style.
    if (m_barRoom < 0) {
        const QScrollBar* bar = verticalScrollBar();
        const bool over = style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar);
        m_barRoom = over ? bar->sizeHint().width() : 0;
    }
    return std::max(0, viewport()->width() - m_barRoom);
}

void RunTranscriptView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange)
        m_barRoom = -1;
    QScrollArea::changeEvent(event);
}

int RunTranscriptView::rowWidth() const {
    return std::max(0, std::min(viewport()->width() - 2 * kMargin, contentWidth() - kMargin));
}

void RunTranscriptView::relayout(const Anchor& kept) {
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    QScrollBar* bar = verticalScrollBar();
    const int top = rowsTop();
    const int width = rowWidth();
    const int screen = std::max(1, viewport()->height());
    m_placeholder->setGeometry(kMargin, kMargin, width, m_placeholder->sizeHint().height());
    // Rows made here may turn out taller or shorter than estimated: once
    // they are measured, the view is placed again and the window looked at
    // again (a few times at most: what is measured stays measured).
    for (int pass = 0; pass < 4; ++pass) {
        int y = top + int(m_heights.total());
        if (m_working->isVisibleTo(m_content)) {
            const int height = m_working->sizeHint().height();
            m_working->setGeometry(kMargin, y, width, height);
            y += height + kSpacing;
        }
        m_content->resize(contentWidth(), y + 1 + kMargin);

        if (m_following && !isSelecting()) {
            if (m_scroll.state() == QAbstractAnimation::Running)
                followTo(bar->maximum());
            else
                setScroll(bar->maximum());
        } else if (kept.row >= 0 && kept.row < m_heights.size()) {
            setScroll(int(top + m_heights.offset(kept.row) + kept.into));
        }
        if (!isVisible() || m_heights.size() == 0)
            break;
        // The rows a screen above and below what shows are made.
        const qint64 value = bar->value();
        const qsizetype first = m_heights.rowAt(value - screen - top);
        const qsizetype last = m_heights.rowAt(value + 2 * screen - top);
        const qint64 total = m_heights.total();
        for (qsizetype i = first; i <= last; ++i) {
            if (!m_made.count(i))
                makeRow(i);
        }
        if (m_heights.total() == total)
            break;
    }
    // Rows far from what shows go, unless the person is using them.
    const qint64 value = bar->value();
    for (auto it = m_made.begin(); it != m_made.end();) {
        const qint64 rowTop = top + m_heights.offset(it->first);
        const bool far = rowTop + m_heights.height(it->first) < value - 3 * screen || rowTop > value + 4 * screen;
        if (far && !it->second->isInUse()) {
            release(it->second);
            it = m_made.erase(it);
            continue;
        }
        it->second->setGeometry(kMargin, int(rowTop), width, std::max(0, m_heights.height(it->first) - kSpacing));
        ++it;
    }
    m_relayingOut = false;
}

void RunTranscriptView::makeRow(qsizetype index) {
    auto* row = new TranscriptRow(items().at(index), m_content);
    row->setProperty(kIndexProperty, index);
    m_made.emplace(index, row);
    // Laid out at its width and place, then measured.
    row->setGeometry(kMargin, int(rowsTop() + m_heights.offset(index)), rowWidth(),
                     std::max(1, m_heights.height(index) - kSpacing));
    row->show();
    m_heights.set(index, measure(row) + kSpacing);
    // A row whose text is drawn over some turns grows: it says so with a
    // layout request.
    row->installEventFilter(this);
}

void RunTranscriptView::release(TranscriptRow* row) {
    // Later: this may run from the row's own layout request.
    row->removeEventFilter(this);
    row->hide();
    row->deleteLater();
}

int RunTranscriptView::measure(TranscriptRow* row) const {
    const int width = rowWidth();
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::max({1, height, row->minimumSizeHint().height()});
}

int RunTranscriptView::estimate(const Item& item) const {
    static const int line11 = QFontMetrics(Fonts::system(11)).lineSpacing();
    static const int line13 = QFontMetrics(Fonts::system(13)).lineSpacing();
    static const int mono11 = QFontMetrics(Fonts::monospaced(11)).lineSpacing();
    static const QFontMetrics metrics14(Fonts::system(14));
    // Lines of text: its line breaks, and its wrapping at the row's width.
    auto lines = [&](int perLine) {
        return int(item.text.count(QLatin1Char('\n'))) + 1 + int(item.text.size() / std::max(1, perLine));
    };
    const int perLine = std::max(1, rowWidth() / std::max(1, metrics14.averageCharWidth()));
    int height = 0;
    switch (item.kind.value) {
    case Case::toolCall:
        height = 8 + line13 + (RunPanelModel::toolCallDetail(item) ? 4 + mono11 : 0);
        break;
    case Case::info:
        height = line11;
        break;
    case Case::userText:
        height = 16 + lines(perLine * 2 / 3) * metrics14.lineSpacing();
        break;
    case Case::agentText:
        height = lines(perLine) * metrics14.lineSpacing();
        break;
    case Case::thought:
        height = lines(perLine) * line13;
        break;
    }
    return height + kSpacing;
}

bool RunTranscriptView::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<TranscriptRow*>(watched);
    if (row && event->type() == QEvent::LayoutRequest) {
        const qsizetype index = indexOf(row);
        const int height = measure(row) + kSpacing;
        if (index >= m_heights.size())
            return QScrollArea::eventFilter(watched, event);
        Anchor kept = anchor();
        const int grown = height - m_heights.height(index);
        // A reply lays its lines out as they come into view, and those
        // taller or shorter than estimated move what follows them. What
        // shows at the middle of the view was seen before (a scroll back
        // shows new lines above it, a scroll on below it): the view scrolls
        // by what moved it, so that it stays in place.
        if (AgentTextView* text = row->agentText()) {
            const qint64 middle = verticalScrollBar()->value() + viewport()->height() / 2;
            const qint64 textTop = rowsTop() + m_heights.offset(index) + text->mapTo(row, QPoint(0, 0)).y();
            const int shift = text->takeShiftAbove(int(std::clamp<qint64>(middle - textTop, -1, INT_MAX)));
            // Placing by the anchor moves the view by the whole row's growth
            // when the anchor is below the row.
            if (shift != 0 && kept.row >= 0)
                kept.into += shift - (kept.row > index ? grown : 0);
            if (shift != 0 && grown == 0)
                relayout(kept);
        }
        if (grown != 0) {
            m_heights.set(index, height);
            relayout(kept);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void RunTranscriptView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The scroll bar coming or going while rows are placed resizes the
    // viewport: its rows are wrapped anew once that placing is done.
    if (m_relayingOut)
        QTimer::singleShot(0, this, &RunTranscriptView::rewrap);
    else
        rewrap();
}

void RunTranscriptView::rewrap() {
    const Anchor kept = anchor();
    for (const auto& [index, row] : m_made) {
        if (row->width() == rowWidth())
            continue;
        row->resize(rowWidth(), row->height());
        m_heights.set(index, measure(row) + kSpacing);
    }
    relayout(kept);
}

void RunTranscriptView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    relayout(anchor());
    QTimer::singleShot(0, this, [this] { scrollToEnd(false); });
}

bool RunTranscriptView::isSelecting() const {
    const AgentTextView* selecting = AgentTextView::selecting();
    return selecting && m_content->isAncestorOf(selecting);
}

void RunTranscriptView::setScroll(int value) {
    const bool was = std::exchange(m_scrolling, true);
    // Each step of a follow would draw the bar twice.
    ApplicationStyle::stepScrollBar(verticalScrollBar(), value);
    m_scrolling = was;
}

void RunTranscriptView::followTo(int end) {
    // Setting the end works out the scroll's curve again: most relayouts
    // (one per step of the scroll) leave the end where it was.
    if (m_scroll.endValue().toInt() != end)
        m_scroll.setEndValue(end);
}

void RunTranscriptView::scrollToEnd(bool animated) {
    m_following = true;
    QScrollBar* bar = verticalScrollBar();
    // A scroll under way goes on to the new end: a stream restarting it
    // every frame would keep it in its slow start, ever further behind.
    if (animated && m_scroll.state() == QAbstractAnimation::Running) {
        followTo(bar->maximum());
        return;
    }
    m_scroll.stop();
    if (!animated) {
        setScroll(bar->maximum());
        relayout(anchor());
        return;
    }
    Animation::easeInOut(0.15).motionAdapted().applyTo(m_scroll);
    m_scroll.setStartValue(bar->value());
    m_scroll.setEndValue(bar->maximum());
    m_scroll.start();
}

} // namespace vantle
