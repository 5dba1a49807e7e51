#include "CardListView.h"

#include "ui/components/AccessibleEventBatch.h"

#include "store/BoardStore.h"
#include "store/CardContent.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

// How the list takes a new list of cards: what changed is measured and told,
// unchanged tiles stay as they are, and changes of the ids animate.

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

void CardListView::setCards(const QList<Card>& cards) {
    // A card that leaves (moved elsewhere by an agent, deleted) while its
    // tile has the keys hands them to the card that takes its place here,
    // before its tile goes: they never pass on down the window, and the
    // board stays where the person is looking.
    auto* keys = qobject_cast<CardView*>(QApplication::focusWidget());
    std::optional<QString> heir;
    if (keys && isAncestorOf(keys) && !contains(cards, keys->card().id))
        heir = heirOf(keys->card().id, cards);
    const Qt::FocusReason reason = keys && keys->showsFocusRing() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    const auto handOver = [&] {
        if (CardView* tile = heir ? revealCard(*heir) : nullptr; tile && !tile->hasFocus())
            tile->setFocus(reason);
    };
    handOver();
    applyCards(cards);
    handOver();
}

bool CardListView::contains(const QList<Card>& cards, const QString& cardId) {
    return std::any_of(cards.begin(), cards.end(), [&](const Card& card) { return card.id == cardId; });
}

std::optional<QString> CardListView::heirOf(const QString& cardId, const QList<Card>& cards) const {
    const qsizetype at = index().value(cardId, -1);
    for (qsizetype i = at + 1; at >= 0 && i < m_cards.size(); ++i)
        if (contains(cards, m_cards.at(i).id))
            return m_cards.at(i).id;
    for (qsizetype i = at - 1; i >= 0; --i)
        if (contains(cards, m_cards.at(i).id))
            return m_cards.at(i).id;
    return std::nullopt;
}

void CardListView::applyCards(const QList<Card>& cards) {
    // Readers hear of a reload's tiles once, when it is done.
    const AccessibleEventBatch quiet(this);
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

} // namespace vantle
