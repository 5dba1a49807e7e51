#include "CardListView.h"

#include "store/BoardStore.h"
#include "store/CardContent.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vantle {

namespace {

// The list's spring for changes of its ids.
Animation listSpring() {
    return Animation::spring(0.25, 0.88).motionAdapted();
}

// The dismiss of a suggestion: a standard ease-out of 0.3 s.
void applyDismissEase(QVariantAnimation& animation) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation.setEasingCurve(curve);
    animation.setDuration(300);
}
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

    m_listAnimation.setStartValue(0.0);
    m_listAnimation.setEndValue(1.0);
    connect(&m_listAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_listAnimation.state() != QAbstractAnimation::Running)
            return;
        m_listProgress = value.toReal();
        updateVisibleTiles();
        viewport()->update();
    });
    connect(&m_listAnimation, &QVariantAnimation::finished, this, &CardListView::finishListTransition);

    connect(&m_markerFade, &DropMarkerFade::changed, viewport(), qOverload<>(&QWidget::update));
}

int CardListView::tileWidth() const {
    return std::max(1, width() - 2 * kSidePadding);
}

int CardListView::heightOf(const Card& card) const {
    return CardView::tileHeight(card, m_contextOf(card), tileWidth());
}

void CardListView::setCards(const QList<Card>& cards) {
    const bool rm = reducesMotion();
    const bool widthKnown = m_heightWidth == tileWidth();
    bool idsChanged = cards.size() != m_cards.size();
    for (qsizetype i = 0; !idsChanged && i < cards.size(); ++i)
        idsChanged = cards.at(i).id != m_cards.at(i).id;

    // A card that turned done while its tile is shown sprays. Cards never
    // shown have no state yet; theirs starts from the card as it is then.
    const auto observe = [&](const Card& card) {
        const auto state = m_states.find(card.id);
        if (state == m_states.end())
            return;
        CardView* tile = m_tiles.value(card.id);
        if (state->second.observe(card, tile && tile->isVisible(), rm) && tile &&
            !tile->checkboxRect().isEmpty()) {
            const QPoint center = tile->mapTo(viewport(), tile->checkboxRect().center());
            emit doneCelebration(card.id, center);
        }
    };

    if (!idsChanged) {
        // The usual reload: the same cards in the same order, few or none
        // changed; only those are measured and told.
        QList<qsizetype> changed;
        bool heightsChanged = false;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const Card& card = cards.at(i);
            const bool same = sameContent(m_cards.at(i), card);
            if (!same || !widthKnown) {
                const int estimate = CardView::estimatedTileHeight(card, m_contextOf(card));
                heightsChanged = heightsChanged || estimate != m_heights[size_t(i)] || m_measured[size_t(i)];
                m_heights[size_t(i)] = estimate;
                m_measured[size_t(i)] = false;
            }
            if (!same) {
                changed << i;
                observe(card);
            }
        }
        m_cards = cards;
        m_heightWidth = tileWidth();
        if (heightsChanged)
            recomputeTops();
        for (const qsizetype i : std::as_const(changed)) {
            const Card& card = m_cards.at(i);
            if (CardView* tile = m_tiles.value(card.id))
                tile->setCard(card, m_contextOf(card), &m_states[card.id]);
        }
        if (!changed.isEmpty() || heightsChanged) {
            updateScrollRange();
            updateVisibleTiles();
            viewport()->update();
        }
        return;
    }

    if (m_cards.isEmpty()) {
        fillFromEmpty(cards);
        return;
    }

    // A dismiss under reduce motion is not animated at all.
    const bool animate = isVisible() && !(m_dismissing && rm);
    std::vector<int> heights(cards.size());
    std::vector<bool> measured(cards.size(), false);
    QHash<QString, qsizetype> indexOf;
    indexOf.reserve(cards.size());
    const QHash<QString, qsizetype>& oldIndex = index();
    QList<QString> changed;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Card& card = cards.at(i);
        indexOf.insert(card.id, i);
        // Most cards keep their place; the others are found by id.
        qsizetype oldAt = i < m_cards.size() && m_cards.at(i).id == card.id ? i : oldIndex.value(card.id, -1);
        const bool same = oldAt >= 0 && sameContent(m_cards.at(oldAt), card);
        if (same && widthKnown) {
            heights[i] = m_heights[size_t(oldAt)];
            measured[i] = m_measured[size_t(oldAt)];
        } else {
            // Measured exactly when it comes near the view.
            heights[i] = CardView::estimatedTileHeight(card, m_contextOf(card));
        }
        if (!same) {
            // Only shown cards have a tile to tell.
            if (m_tiles.contains(card.id))
                changed << card.id;
            observe(card);
        }
    }
    // Cards that left the list take their state and tiles with them; shown
    // tiles first slide out when the change is animated.
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (!indexOf.contains(it->first))
            it = m_states.erase(it);
        else
            ++it;
    }
    QHash<QString, CardView*> leaving;
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!indexOf.contains(it.key())) {
            if (animate && it.value()->isVisible()) {
                it.value()->forgetState();
                leaving.insert(it.key(), it.value());
            } else {
                retire(it.value());
            }
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    const QHash<QString, qsizetype> oldIndexOf = std::exchange(m_indexOf, std::move(indexOf));
    m_indexStale = false;
    const std::vector<int> oldTops = animate ? m_tops : std::vector<int>();
    const int oldFooterTop = m_tops.empty() ? kEndPadding : m_tops.back() + m_heights.back() + kSpacing;
    m_cards = cards;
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
    if (animate) {
        const int newFooterTop = m_tops.empty() ? kEndPadding : m_tops.back() + m_heights.back() + kSpacing;
        const int footerLeft =
            m_listProgress < 1 ? int(std::lround(m_footerShiftFrom * (1 - m_listProgress))) : 0;
        m_footerShiftFrom = oldFooterTop + footerLeft - newFooterTop;
        startListTransition(oldIndexOf, oldTops, leaving);
    } else if (idsChanged && m_listAnimation.state() == QAbstractAnimation::Running) {
        m_listAnimation.stop();
        finishListTransition();
    }
    updateScrollRange();
    updateVisibleTiles();
    viewport()->update();
}

void CardListView::fillFromEmpty(const QList<Card>& cards) {
    // The first cards of a list, possibly thousands: only those that can
    // show at once are estimated now; the rest take the last estimate until
    // an idle turn estimates them, which moves nothing in view. The index
    // by id is made when first asked for.
    const bool animate = isVisible() && !(m_dismissing && reducesMotion());
    m_cards = cards;
    m_indexOf.clear();
    m_indexStale = true;
    m_heights.assign(size_t(cards.size()), 0);
    m_measured.assign(size_t(cards.size()), false);
    m_heightWidth = tileWidth();
    const int reach = viewport()->height() + 2 * kOverscan;
    int filled = 0;
    int estimate = 0;
    qsizetype estimated = 0;
    for (; estimated < cards.size() && filled < reach; ++estimated) {
        const Card& card = cards.at(estimated);
        estimate = CardView::estimatedTileHeight(card, m_contextOf(card));
        m_heights[size_t(estimated)] = estimate;
        filled += estimate + kSpacing;
    }
    std::fill(m_heights.begin() + estimated, m_heights.end(), estimate);
    recomputeTops();
    if (estimated < cards.size())
        scheduleEstimates();
    if (animate) {
        const int newFooterTop = m_tops.back() + m_heights.back() + kSpacing;
        const int footerLeft =
            m_listProgress < 1 ? int(std::lround(m_footerShiftFrom * (1 - m_listProgress))) : 0;
        m_footerShiftFrom = kEndPadding + footerLeft - newFooterTop;
        QHash<QString, CardView*> leaving;
        startListTransition({}, {}, leaving);
    } else if (m_listAnimation.state() == QAbstractAnimation::Running) {
        m_listAnimation.stop();
        finishListTransition();
    }
    updateScrollRange();
    updateVisibleTiles();
    viewport()->update();
}

void CardListView::scheduleEstimates() {
    if (m_estimatesPending)
        return;
    m_estimatesPending = true;
    QTimer::singleShot(0, this, [this] {
        m_estimatesPending = false;
        estimateUnmeasured();
    });
}

void CardListView::estimateUnmeasured() {
    // The card at the top of the view keeps its place on screen.
    const int scroll = verticalScrollBar()->value();
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), scroll);
    const size_t anchor = first == m_tops.begin() ? 0 : size_t(first - m_tops.begin()) - 1;
    const int anchorTop = m_tops.empty() ? 0 : m_tops[anchor];
    bool changed = false;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (m_measured[size_t(i)])
            continue;
        const Card& card = m_cards.at(i);
        const int estimate = CardView::estimatedTileHeight(card, m_contextOf(card));
        changed = changed || estimate != m_heights[size_t(i)];
        m_heights[size_t(i)] = estimate;
    }
    if (!changed)
        return;
    recomputeTops();
    updateScrollRange();
    if (const int moved = m_tops.empty() ? 0 : m_tops[anchor] - anchorTop; moved != 0 && scroll > 0) {
        // Scrolled with the content, so nothing in view moves: the tiles
        // are placed again below and the viewport painted anew.
        const QSignalBlocker quiet(verticalScrollBar());
        verticalScrollBar()->setValue(scroll + moved);
        viewport()->update();
    }
    updateVisibleTiles();
}

const QHash<QString, qsizetype>& CardListView::index() const {
    if (m_indexStale) {
        m_indexOf.clear();
        m_indexOf.reserve(m_cards.size());
        for (qsizetype i = 0; i < m_cards.size(); ++i)
            m_indexOf.insert(m_cards.at(i).id, i);
        m_indexStale = false;
    }
    return m_indexOf;
}

int CardListView::shiftOf(const QString& cardId) const {
    if (m_listProgress >= 1)
        return 0;
    const auto it = m_shiftFrom.constFind(cardId);
    return it == m_shiftFrom.constEnd() ? 0 : int(std::lround(*it * (1 - m_listProgress)));
}

void CardListView::startListTransition(const QHash<QString, qsizetype>& oldIndexOf,
                                       const std::vector<int>& oldTops, QHash<QString, CardView*>& leaving) {
    const int scroll = verticalScrollBar()->value();
    // Where each card in view is drawn now, old place plus what is left of
    // a running move, as an offset from its new place.
    QHash<QString, int> shiftFrom;
    QHash<QString, qreal> entering;
    const auto [begin, end] = rangeInView();
    for (qsizetype i = begin; i < end; ++i) {
        const QString& id = m_cards.at(i).id;
        const auto old = oldIndexOf.constFind(id);
        if (old == oldIndexOf.constEnd()) {
            entering.insert(id, 0.0);
            continue;
        }
        const int shift = oldTops[size_t(*old)] + shiftOf(id) - m_tops[size_t(i)];
        if (shift != 0)
            shiftFrom.insert(id, shift);
        if (const auto was = m_entering.constFind(id); was != m_entering.constEnd() && m_listProgress < 1)
            entering.insert(id, *was + (1 - *was) * std::clamp(m_listProgress, 0.0, 1.0));
    }
    // Tiles still leaving from an earlier change are done with.
    for (const Leaving& gone : std::as_const(m_leaving)) {
        retire(gone.tile);
        gone.tile->setPresence(1);
    }
    m_leaving.clear();
    for (auto it = leaving.constBegin(); it != leaving.constEnd(); ++it)
        m_leaving.append({it.value(), it.value()->geometry().translated(0, scroll)});

    m_shiftFrom = std::move(shiftFrom);
    m_entering = std::move(entering);
    m_listAnimation.stop();
    if (m_dismissing)
        applyDismissEase(m_listAnimation);
    else
        listSpring().applyTo(m_listAnimation);
    m_listProgress = 0;
    m_listAnimation.start();
}

void CardListView::finishListTransition() {
    m_listProgress = 1;
    m_shiftFrom.clear();
    m_footerShiftFrom = 0;
    for (auto it = m_entering.constBegin(); it != m_entering.constEnd(); ++it) {
        if (CardView* tile = m_tiles.value(it.key()))
            tile->setPresence(1);
    }
    m_entering.clear();
    for (const Leaving& gone : std::as_const(m_leaving)) {
        retire(gone.tile);
        gone.tile->setPresence(1);
    }
    m_leaving.clear();
    updateVisibleTiles();
    viewport()->update();
}

bool CardListView::isAnimating() const {
    return m_listAnimation.state() == QAbstractAnimation::Running;
}

QList<CardView*> CardListView::leavingTiles() const {
    QList<CardView*> tiles;
    for (const Leaving& gone : m_leaving)
        tiles << gone.tile;
    return tiles;
}

void CardListView::dismiss(const QString& cardId) {
    m_dismissing = true;
    m_store.deleteCard(cardId);
    m_dismissing = false;
}

void CardListView::refreshContexts() {
    bool heightsChanged = false;
    for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it) {
        const Card& card = m_cards.at(index().value(it.key()));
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
        const int height = m_measured[at]
                               ? heightOf(m_cards.at(i))
                               : CardView::estimatedTileHeight(m_cards.at(i), m_contextOf(m_cards.at(i)));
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
    QSet<QString> inRange;
    inRange.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        inRange.insert(m_cards.at(i).id);
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!inRange.contains(it.key())) {
            retire(it.value());
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    const bool rm = reducesMotion();
    const int width = tileWidth();
    for (qsizetype i = begin; i < end; ++i) {
        const Card& card = m_cards.at(i);
        const QRect wanted(kSidePadding - CardView::kMargin,
                           m_tops[size_t(i)] + shiftOf(card.id) - scroll - CardView::kMargin,
                           width + 2 * CardView::kMargin, m_heights[size_t(i)] + 2 * CardView::kMargin);
        CardView* tile = m_tiles.value(card.id);
        if (!tile) {
            tile = m_spare.isEmpty() ? nullptr : m_spare.takeLast();
            if (!tile) {
                tile = new CardView(m_store, viewport());
                connect(tile, &CardView::dragRequested, this, &CardListView::dragRequested);
                connect(tile, &CardView::dismissRequested, this, &CardListView::dismiss);
            }
            // Placed first, so the card's title is laid out once, at the
            // tile's own width.
            tile->setGeometry(wanted);
            m_tiles.insert(card.id, tile);
            CardTileState& state = m_states.try_emplace(card.id, card.isDone).first->second;
            tile->setCard(card, m_contextOf(card), &state);
            // The shine starts off the tile's left edge, so the first frame
            // looks the same without it, and is not held up by it.
            if (m_drawn)
                shineIfNew(tile, state, rm);
        }
        if (tile->geometry() != wanted)
            tile->setGeometry(wanted);
        const auto entering = m_entering.constFind(card.id);
        tile->setPresence(entering == m_entering.constEnd()
                              ? 1.0
                              : *entering + (1 - *entering) * std::clamp(m_listProgress, 0.0, 1.0));
        if (tile->isHidden())
            tile->show();
    }
    // Removed cards slide out towards the trailing edge as they fade.
    const qreal out = std::clamp(m_listProgress, 0.0, 1.0);
    for (const Leaving& gone : std::as_const(m_leaving)) {
        gone.tile->setGeometry(gone.from.translated(int(std::lround(out * viewport()->width())), -scroll));
        gone.tile->setPresence(1 - out);
    }
    if (m_footer && !m_footer->isHidden()) {
        int y = kEndPadding;
        if (!m_heights.empty())
            y = m_tops.back() + m_heights.back() + kSpacing;
        if (m_listProgress < 1)
            y += int(std::lround(m_footerShiftFrom * (1 - m_listProgress)));
        const int footerHeight = m_footer->sizeHint().height();
        m_footer->setGeometry(kSidePadding, y - scroll, width, footerHeight);
    }
}

std::pair<qsizetype, qsizetype> CardListView::rangeInView() const {
    const int scroll = verticalScrollBar()->value();
    // Until the list is first drawn only the visible part has tiles.
    const int overscan = m_drawn ? kOverscan : 0;
    const int top = scroll - overscan;
    const int bottom = scroll + viewport()->height() + overscan;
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

void CardListView::shineIfNew(CardView* tile, CardTileState& state, bool reduceMotion) {
    if (tile->look() == CardTileLook::inboxSuggestion && state.cameOnScreen(reduceMotion))
        startShine(tile->card().id);
    tile->refreshShine();
}

void CardListView::startShine(const QString& cardId) {
    QTimer::singleShot(CardTileState::kShineEndMs, this, [this, cardId] {
        const auto state = m_states.find(cardId);
        if (state == m_states.end())
            return;
        state->second.endShine();
        if (CardView* tile = m_tiles.value(cardId))
            tile->refreshShine();
    });
}

const CardTileState* CardListView::stateOf(const QString& cardId) const {
    const auto it = m_states.find(cardId);
    return it == m_states.end() ? nullptr : &it->second;
}

void CardListView::retire(CardView* tile) {
    tile->hide();
    tile->forgetState();
    m_spare << tile;
}

CardView* CardListView::revealCard(const QString& cardId) {
    const auto found = index().constFind(cardId);
    if (found == index().constEnd())
        return nullptr;
    const qsizetype at = *found;
    // Measured first, so the scroll lands on its real height; measuring
    // what comes into view can move it again, hence a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        if (measure(at, at + 1)) {
            recomputeTops();
            updateScrollRange();
        }
        const QRect card = cardRect(at);
        const int scroll = verticalScrollBar()->value();
        const int height = viewport()->height();
        int target = scroll;
        if (card.top() - kEndPadding < scroll)
            target = card.top() - kEndPadding;
        else if (card.bottom() + 1 + kEndPadding > scroll + height)
            target = card.bottom() + 1 + kEndPadding - height;
        if (target == scroll)
            break;
        m_scrollAnimation.stop();
        verticalScrollBar()->setValue(target);
    }
    updateVisibleTiles();
    return tileFor(cardId);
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
    m_markerFade.setTarget(cardId);
}

std::optional<QRectF> CardListView::markerRectFor(const QString& cardId) const {
    const auto index = this->index().constFind(cardId);
    if (index == this->index().constEnd())
        return std::nullopt;
    const QRect card = cardRect(*index).translated(0, shiftOf(cardId) - verticalScrollBar()->value());
    return QRectF(card.left() + 4, card.top() - 4.5, card.width() - 8, 1);
}

qreal CardListView::dropMarkerOpacity(const QString& cardId) const {
    return m_markerFade.opacity(cardId);
}

std::optional<QRectF> CardListView::dropMarkerRect() const {
    if (!m_markerFade.target())
        return std::nullopt;
    return markerRectFor(*m_markerFade.target());
}

void CardListView::setBackdrop(Backdrop backdrop) {
    m_backdrop = std::move(backdrop);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    viewport()->update();
}

void CardListView::paintEvent(QPaintEvent*) {
    if (!m_drawn) {
        // The tiles ahead of the view come after the first frame.
        m_drawn = true;
        QTimer::singleShot(0, this, [this] {
            const bool rm = reducesMotion();
            for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it) {
                const auto state = m_states.find(it.key());
                if (state != m_states.end())
                    shineIfNew(it.value(), state->second, rm);
            }
            updateVisibleTiles();
        });
    }
    QPainter painter(viewport());
    if (m_backdrop) {
        painter.save();
        m_backdrop(painter, viewport());
        painter.restore();
    }
    const QColor ink = Theme::accentText().withOpacity(0.55).resolved();
    if (const auto fading = m_markerFade.fading()) {
        if (const auto rect = markerRectFor(*fading)) {
            painter.setOpacity(1 - m_markerFade.progress());
            painter.fillRect(*rect, ink);
        }
    }
    if (const std::optional<QRectF> marker = dropMarkerRect()) {
        painter.setOpacity(m_markerFade.progress());
        painter.fillRect(*marker, ink);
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
        verticalScrollBar()->setValue(
            std::clamp(contentHeight() - viewport()->height(), 0, verticalScrollBar()->maximum()));
        return;
    }
    const Animation animation = reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15);
    animation.applyTo(m_scrollAnimation);
    m_scrollAnimation.setStartValue(verticalScrollBar()->value());
    m_scrollAnimation.setEndValue(target);
    m_scrollAnimation.start();
}

} // namespace vantle
