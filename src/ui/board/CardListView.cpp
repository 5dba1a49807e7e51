#include "CardListView.h"

#include "store/BoardStore.h"
#include "store/CardContent.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace vantle {

namespace {
bool reducesMotion() { return ReduceMotion::shared().isOn(); }
} // namespace

CardListView::CardListView(BoardStore& store, ContextOf contextOf, QWidget* parent)
    : QAbstractScrollArea(parent), m_store(store), m_contextOf(std::move(contextOf)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Cards measured on the way may have moved the end: land on it.
    connect(&m_scrollAnimation, &QVariantAnimation::finished, this, [this] { scrollToFooter(false); });
}

int CardListView::tileWidth() const { return std::max(1, width() - 2 * kSidePadding); }

int CardListView::heightOf(const Card& card) const {
    return CardView::tileHeight(card, m_contextOf(card), tileWidth());
}

void CardListView::setCards(const QList<Card>& cards) {
    const bool rm = reducesMotion();
    const bool widthKnown = m_heightWidth == tileWidth();

    std::vector<int> heights(cards.size());
    std::vector<bool> measured(cards.size(), false);
    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(cards.size());
    QList<QString> changed;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Card& card = cards[i];
        indexOf.insert(card.id, i);
        // Most cards keep their place; the others are found by id.
        qsizetype oldIndex = i < m_cards.size() && m_cards.at(i).id == card.id ? i : m_indexOf.value(card.id, -1);
        const bool same = oldIndex >= 0 && sameContent(m_cards.at(oldIndex), card);
        if (same && widthKnown) {
            heights[i] = m_heights[size_t(oldIndex)];
            measured[i] = m_measured[size_t(oldIndex)];
        } else {
            // Measured exactly when it comes near the view.
            heights[i] = CardView::estimatedTileHeight(card, m_contextOf(card));
        }
        // Only shown cards have a tile to tell.
        if (!same && m_tiles.contains(card.id))
            changed << card.id;
        auto state = m_states.find(card.id);
        if (state == m_states.end()) {
            m_states.insert(card.id, CardTileState(card.isDone));
        } else if (!same) {
            CardView* tile = m_tiles.value(card.id);
            if (state->observe(card, tile && tile->isVisible(), rm) && tile && tile->doneCheckbox()) {
                const QPoint center = tile->mapTo(viewport(), tile->doneCheckbox()->geometry().center());
                emit doneCelebration(card.id, center);
            }
        }
    }
    // Cards that left the list take their state and tiles with them.
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (!indexOf.contains(it.key()))
            it = m_states.erase(it);
        else
            ++it;
    }
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!indexOf.contains(it.key())) {
            it.value()->hide();
            m_spare << it.value();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    m_cards = cards;
    m_indexOf = std::move(indexOf);
    m_heights = std::move(heights);
    m_measured = std::move(measured);
    m_heightWidth = tileWidth();
    recomputeTops();
    // Only the changed cards' tiles are told; the others stay as they are.
    for (const QString& id : std::as_const(changed)) {
        if (CardView* tile = m_tiles.value(id)) {
            const Card& card = m_cards.at(m_indexOf.value(id));
            tile->setCard(card, m_contextOf(card), &m_states[id]);
        }
    }
    updateScrollRange();
    updateVisibleTiles();
    viewport()->update();
}

void CardListView::refreshContexts() {
    bool heightsChanged = false;
    for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it) {
        const qsizetype index = m_indexOf.value(it.key());
        const Card& card = m_cards.at(index);
        const CardTileContext context = m_contextOf(card);
        CardView* tile = it.value();
        if (context.selected != tile->context().selected || context.inInbox != tile->context().inInbox ||
            context.markdownCount != tile->context().markdownCount) {
            tile->setCard(card, context, &m_states[card.id]);
        }
    }
    // The markdown count can add or drop a meta row of any card.
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const size_t at = size_t(i);
        const int height = m_measured[at] ? heightOf(m_cards.at(i)) : CardView::estimatedTileHeight(m_cards.at(i), m_contextOf(m_cards.at(i)));
        if (height != m_heights[at]) {
            m_heights[at] = height;
            heightsChanged = true;
        }
    }
    if (heightsChanged) {
        recomputeTops();
        updateScrollRange();
        updateVisibleTiles();
    }
}

void CardListView::recomputeTops() {
    m_tops.resize(m_cards.size());
    int y = kEndPadding;
    for (size_t i = 0; i < m_heights.size(); ++i) {
        m_tops[i] = y;
        y += m_heights[i] + kSpacing;
    }
}

int CardListView::contentHeight() const {
    int height = kEndPadding;
    if (!m_heights.empty())
        height = m_tops.back() + m_heights.back() + kSpacing;
    if (m_footer && !m_footer->isHidden())
        height += m_footer->sizeHint().height() + kSpacing;
    return height - kSpacing + kEndPadding;
}

QRect CardListView::cardRect(qsizetype index) const {
    return QRect(kSidePadding, m_tops[size_t(index)], tileWidth(), m_heights[size_t(index)]);
}

void CardListView::updateScrollRange() {
    const int range = std::max(0, contentHeight() - viewport()->height());
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
}

void CardListView::setFooter(QWidget* footer) {
    if (m_footer == footer)
        return;
    if (m_footer)
        m_footer->hide();
    m_footer = footer;
    if (m_footer) {
        m_footer->setParent(viewport());
        m_footer->show();
    }
    refreshLayout();
}

void CardListView::refreshLayout() {
    updateScrollRange();
    updateVisibleTiles();
}

void CardListView::updateVisibleTiles() {
    auto [begin, end] = rangeInView();
    // Guessed heights near the view become exact; the range may move.
    for (int pass = 0; pass < 3 && measure(begin, end); ++pass) {
        recomputeTops();
        updateScrollRange();
        std::tie(begin, end) = rangeInView();
    }
    const int scroll = verticalScrollBar()->value();

    // Tiles of cards now out of range go back to the pool.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const qsizetype index = m_indexOf.value(it.key(), -1);
        if (index < begin || index >= end) {
            it.value()->hide();
            m_spare << it.value();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    const bool rm = reducesMotion();
    const int width = tileWidth();
    for (qsizetype i = begin; i < end; ++i) {
        const Card& card = m_cards.at(i);
        CardView* tile = m_tiles.value(card.id);
        if (!tile) {
            tile = m_spare.isEmpty() ? nullptr : m_spare.takeLast();
            if (!tile) {
                tile = new CardView(m_store, viewport());
                connect(tile, &CardView::dragRequested, this, &CardListView::dragRequested);
            }
            m_tiles.insert(card.id, tile);
            tile->setCard(card, m_contextOf(card), &m_states[card.id]);
            if (tile->look() == CardTileLook::inboxSuggestion && m_states[card.id].cameOnScreen(rm))
                startShine(card.id);
            tile->refreshShine();
        }
        const QRect wanted(kSidePadding - CardView::kMargin, m_tops[size_t(i)] - scroll - CardView::kMargin,
                           width + 2 * CardView::kMargin, m_heights[size_t(i)] + 2 * CardView::kMargin);
        if (tile->geometry() != wanted)
            tile->setGeometry(wanted);
        if (tile->isHidden())
            tile->show();
    }
    if (m_footer && !m_footer->isHidden()) {
        int y = kEndPadding;
        if (!m_heights.empty())
            y = m_tops.back() + m_heights.back() + kSpacing;
        const int footerHeight = m_footer->sizeHint().height();
        m_footer->setGeometry(kSidePadding, y - scroll, width, footerHeight);
    }
}

std::pair<qsizetype, qsizetype> CardListView::rangeInView() const {
    const int scroll = verticalScrollBar()->value();
    const int top = scroll - kOverscan;
    const int bottom = scroll + viewport()->height() + kOverscan;
    // The first card whose bottom reaches the visible part.
    auto first = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    qsizetype begin = first == m_tops.begin() ? 0 : qsizetype(first - m_tops.begin()) - 1;
    qsizetype end = begin;
    while (end < m_cards.size() && m_tops[size_t(end)] < bottom)
        ++end;
    return {begin, end};
}

bool CardListView::measure(qsizetype begin, qsizetype end) {
    bool changed = false;
    for (qsizetype i = begin; i < end; ++i) {
        const size_t at = size_t(i);
        if (m_measured[at])
            continue;
        m_measured[at] = true;
        const int height = heightOf(m_cards.at(i));
        if (height != m_heights[at]) {
            m_heights[at] = height;
            changed = true;
        }
    }
    return changed;
}

void CardListView::startShine(const QString& cardId) {
    QTimer::singleShot(CardTileState::kShineEndMs, this, [this, cardId] {
        const auto state = m_states.find(cardId);
        if (state == m_states.end())
            return;
        state->endShine();
        if (CardView* tile = m_tiles.value(cardId))
            tile->refreshShine();
    });
}

const CardTileState* CardListView::stateOf(const QString& cardId) const {
    const auto it = m_states.constFind(cardId);
    return it == m_states.constEnd() ? nullptr : &*it;
}

std::optional<QString> CardListView::cardAt(const QPoint& viewportPos) const {
    const int y = viewportPos.y() + verticalScrollBar()->value();
    if (viewportPos.x() < kSidePadding || viewportPos.x() >= kSidePadding + tileWidth())
        return std::nullopt;
    auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (after == m_tops.begin())
        return std::nullopt;
    const size_t index = size_t(after - m_tops.begin()) - 1;
    if (y >= m_tops[index] + m_heights[index])
        return std::nullopt; // the gap below the card
    return m_cards.at(qsizetype(index)).id;
}

void CardListView::setDropMarker(const std::optional<QString>& cardId) {
    if (m_marker == cardId)
        return;
    m_marker = cardId;
    viewport()->update();
}

std::optional<QRectF> CardListView::dropMarkerRect() const {
    if (!m_marker)
        return std::nullopt;
    const auto index = m_indexOf.constFind(*m_marker);
    if (index == m_indexOf.constEnd())
        return std::nullopt;
    const QRect card = cardRect(*index).translated(0, -verticalScrollBar()->value());
    return QRectF(card.left() + 4, card.top() - 4.5, card.width() - 8, 1);
}

void CardListView::paintEvent(QPaintEvent*) {
    if (const std::optional<QRectF> marker = dropMarkerRect()) {
        QPainter painter(viewport());
        painter.fillRect(*marker, Theme::accentText().withOpacity(0.55).resolved());
    }
}

void CardListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_heightWidth != tileWidth() && !m_cards.isEmpty()) {
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            m_heights[size_t(i)] = CardView::estimatedTileHeight(m_cards.at(i), m_contextOf(m_cards.at(i)));
            m_measured[size_t(i)] = false;
        }
        m_heightWidth = tileWidth();
        recomputeTops();
    }
    refreshLayout();
}

void CardListView::scrollContentsBy(int dx, int dy) {
    // Moves the tiles and the pixels already drawn; only the strip that
    // comes into view is painted.
    viewport()->scroll(dx, dy);
    updateVisibleTiles();
}

void CardListView::scrollToFooter(bool animated) {
    // The cards that will show above the footer are measured first, so the
    // footer lands exactly at the bottom.
    int filled = 0;
    qsizetype from = m_cards.size();
    while (from > 0 && filled < viewport()->height() + kOverscan)
        filled += m_heights[size_t(--from)] + kSpacing;
    if (measure(from, m_cards.size()))
        recomputeTops();
    updateScrollRange();
    const int target = std::clamp(contentHeight() - viewport()->height(), 0, verticalScrollBar()->maximum());
    m_scrollAnimation.stop();
    if (!animated || target == verticalScrollBar()->value()) {
        verticalScrollBar()->setValue(target);
        // Measuring what came into view can move the end once more.
        updateScrollRange();
        verticalScrollBar()->setValue(std::clamp(contentHeight() - viewport()->height(), 0,
                                                 verticalScrollBar()->maximum()));
        return;
    }
    const Animation animation = reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15);
    animation.applyTo(m_scrollAnimation);
    m_scrollAnimation.setStartValue(verticalScrollBar()->value());
    m_scrollAnimation.setEndValue(target);
    m_scrollAnimation.start();
}

} // namespace vantle
