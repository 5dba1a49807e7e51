/*
 * Shows a scrolling column of cards, binding tile widgets to the cards near the view and reusing
 * retired tiles from a pool. Heights, tops and measured flags run parallel to the cards. A height
 * starts as an estimate and becomes exact when its card nears the view or is scrolled to. A
 * changed height calls for new tops, then a new scroll range, then newly placed tiles, in that
 * order. The vertical scroll bar holds the scroll position, so wheel, animation and reveal all
 * reach the tiles through its value. What a card's tile must remember is kept by card id, apart
 * from the tile.
 */
#include "CardListView.h"

#include "ui/components/AccessibleEventBatch.h"
#include "ui/components/AccessibleRole.h"

#include "store/BoardStore.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vantle {

CardListView::CardListView(BoardStore& store, ContextOf contextOf, QWidget* parent)
    : QAbstractScrollArea(parent), m_store(store), m_contextOf(std::move(contextOf)) {
    AccessibleRole::set(this, QAccessible::List);
    // The tiles take the keys; the list itself drew no focus, so a Tab stop
    // on it looked like the keys were lost.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hidden, the bar still keeps the range and value that every placement here reads.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // Each animation step goes through the scroll bar, so tiles are bound and measured on the way
    // as in any other scroll.
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // Cards measured on the way may have moved the end: land on it.
    connect(&m_scrollAnimation, &QVariantAnimation::finished, this, [this] { scrollToFooter(false); });

    m_listAnimation.setStartValue(0.0);
    m_listAnimation.setEndValue(1.0);
    connect(&m_listAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Progress moves only while the animation runs; a value reported in another state, such as
        // while its end points are being set, must not shift the tiles.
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

// Rebuilt on the first lookup after m_indexStale is set, so whatever changes the order or content
// of m_cards has to set that flag. If two cards shared an id, the later position would win, since
// insert replaces.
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

// Must run after any change in m_heights. The tops come out ascending, which the binary searches
// in rangeInView and cardAt rely on. Heights 40 and 60 give kEndPadding and kEndPadding + 40 +
// kSpacing.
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
    // Each block above added a gap after itself; the last one is taken off again. A single card 40
    // high without a footer gives 40 + 2 * kEndPadding.
    return height - kSpacing + kEndPadding;
}

// In content coordinates: callers subtract the scroll value and add any transition shift. The
// index must be valid and the tops up to date.
QRect CardListView::cardRect(qsizetype index) const {
    return QRect(kSidePadding, m_tops[size_t(index)], tileWidth(), m_heights[size_t(index)]);
}

void CardListView::updateScrollRange() {
    const int range = std::max(0, contentHeight() - viewport()->height());
    // A smaller range can clamp the value, which runs scrollContentsBy and so updateVisibleTiles.
    // The scroll value therefore has to be read after this call, not before.
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
}

void CardListView::setFooter(QWidget* footer) {
    if (m_footer == footer)
        return;
    // The former footer is hidden but stays a child of the viewport; it is not deleted here.
    if (m_footer)
        m_footer->hide();
    m_footer = footer;
    if (m_footer) {
        // setParent hides a widget, so show has to follow it.
        m_footer->setParent(viewport());
        m_footer->show();
    }
    refreshLayout();
}

void CardListView::refreshLayout() {
    // The range goes first, so the tiles are placed at a scroll value that is already clamped.
    updateScrollRange();
    updateVisibleTiles();
}

void CardListView::updateVisibleTiles() {
    // Tiles handed other cards on a scroll or a reload reach readers as
    // one change of the list.
    const AccessibleEventBatch quiet(this);
    auto [begin, end] = rangeInView();
    // Guessed heights near the view become exact; the range may move.
    for (int pass = 0; pass < 3 && measure(begin, end); ++pass) {
        // Exact heights move the tops below them, which can bring other cards into range. Cards
        // measured once are skipped, so a further pass costs only the newly reached ones. Three
        // passes bound the work; a card still unmeasured then stands at its guessed height until a
        // later update.
        recomputeTops();
        updateScrollRange();
        std::tie(begin, end) = rangeInView();
    }
    // Read only now, because updateScrollRange may have clamped it.
    const int scroll = verticalScrollBar()->value();

    // Tiles of cards now out of range go back to the pool.
    QSet<QString> inRange;
    inRange.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i)
        inRange.insert(m_cards.at(i).id);
    bool rebound = false;
    // Retiring comes before binding, so a tile freed here can serve a card that enters the range
    // in the same call.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!inRange.contains(it.key())) {
            retire(it.value());
            it = m_tiles.erase(it);
            rebound = true;
        } else {
            ++it;
        }
    }
    const bool rm = reducesMotion();
    const int width = tileWidth();
    for (qsizetype i = begin; i < end; ++i) {
        const Card& card = m_cards.at(i);
        // The tile is larger than its card by kMargin on every side. A card with top 300 at scroll
        // 120 and no shift starts at 180 in the viewport, its tile at 180 - kMargin.
        const QRect wanted(kSidePadding - CardView::kMargin,
                           m_tops[size_t(i)] + shiftOf(card.id) - scroll - CardView::kMargin,
                           width + 2 * CardView::kMargin, m_heights[size_t(i)] + 2 * CardView::kMargin);
        CardView* tile = m_tiles.value(card.id);
        if (!tile) {
            tile = m_spare.isEmpty() ? nullptr : m_spare.takeLast();
            if (!tile) {
                tile = new CardView(m_store, viewport());
                // Set up once for each tile made; a tile from the pool keeps its filter and
                // connections, and making them again would deliver every request twice.
                tile->installEventFilter(this);
                connect(tile, &CardView::dragRequested, this, &CardListView::dragRequested);
                connect(tile, &CardView::dismissRequested, this, &CardListView::dismiss);
            }
            // Placed first, so the card's title is laid out once, at the
            // tile's own width.
            tile->setGeometry(wanted);
            m_tiles.insert(card.id, tile);
            rebound = true;
            // A card seen before finds its old entry; only a new id starts from isDone. retire
            // leaves m_states alone, so scrolling a card away and back does not reset it.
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
        // An entering card goes from its own starting presence to 1: from 0.4 at half progress it
        // stands at 0.7. The clamp keeps an overshooting curve from leaving that span.
        tile->setPresence(entering == m_entering.constEnd()
                              ? 1.0
                              : *entering + (1 - *entering) * std::clamp(m_listProgress, 0.0, 1.0));
        // Tiles from the pool were hidden by retire. They show again only once placed and filled,
        // so no old card flashes up.
        if (tile->isHidden())
            tile->show();
    }
    // Removed cards slide out towards the trailing edge as they fade.
    const qreal out = std::clamp(m_listProgress, 0.0, 1.0);
    for (const Leaving& gone : std::as_const(m_leaving)) {
        // The starting rectangle is in content coordinates, so leaving tiles scroll with the list.
        // At progress 0.5 in a viewport 300 wide, one sits 150 to the right at presence 0.5.
        gone.tile->setGeometry(gone.from.translated(int(std::lround(out * viewport()->width())), -scroll));
        gone.tile->setPresence(1 - out);
    }
    if (m_footer && !m_footer->isHidden()) {
        int y = kEndPadding;
        if (!m_heights.empty())
            y = m_tops.back() + m_heights.back() + kSpacing;
        // The footer's offset shrinks to nothing: 80 at the start is 60 at progress 0.25.
        if (m_listProgress < 1)
            y += int(std::lround(m_footerShiftFrom * (1 - m_listProgress)));
        const int footerHeight = m_footer->sizeHint().height();
        m_footer->setGeometry(kSidePadding, y - scroll, width, footerHeight);
    }
    // Sent once, after everything is placed, and only when a tile gained or lost a card.
    if (rebound)
        emit tilesRebound();
}

bool CardListView::eventFilter(QObject* watched, QEvent* event) {
    // A tile reached by Tab comes into view, and with it the tiles around
    // it, so the next Tab goes on to the next card.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* tile = qobject_cast<CardView*>(watched);
        // Focus from a click does not scroll, which would move the card under the pointer. The
        // m_tiles check passes over a tile that is no longer the one bound to its card.
        if (tile && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            m_tiles.value(tile->card().id) == tile)
            revealCard(tile->card().id);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Returns a half-open range, begin included and end not; an empty list gives 0 and 0.
std::pair<qsizetype, qsizetype> CardListView::rangeInView() const {
    const int scroll = verticalScrollBar()->value();
    // Until the list is first drawn only the visible part has tiles.
    const int overscan = m_drawn ? kOverscan : 0;
    const int top = scroll - overscan;
    const int bottom = scroll + viewport()->height() + overscan;
    // The first card whose bottom reaches the visible part.
    auto first = std::upper_bound(m_tops.begin(), m_tops.end(), top);
    // The search finds the first top beyond the edge; the card before it may still reach into
    // view. With tops 10, 60 and 110 and an edge at 75 it finds index 2, so the range begins at 1.
    qsizetype begin = first == m_tops.begin() ? 0 : qsizetype(first - m_tops.begin()) - 1;
    qsizetype end = begin;
    while (end < m_cards.size() && m_tops[size_t(end)] < bottom)
        ++end;
    return {begin, end};
}

// Makes the guessed heights in the range exact. True means some height changed and the caller must
// run recomputeTops before using m_tops again.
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
    // The order of the test matters: cameOnScreen is asked only for inbox suggestions, so other
    // looks leave that state untouched. The tile's shine is refreshed either way.
    if (tile->look() == CardTileLook::inboxSuggestion && state.cameOnScreen(reduceMotion))
        startShine(tile->card().id);
    tile->refreshShine();
}

void CardListView::startShine(const QString& cardId) {
    // Captures the id, not the tile or the state: by the time it fires the tile may show another
    // card and the entry may be gone. With this list as context, the timer does nothing once the
    // list is destroyed.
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

// Puts a tile into the pool. The caller takes it out of m_tiles, or the same tile would be both
// bound and spare.
void CardListView::retire(CardView* tile) {
    tile->hide();
    tile->forgetState();
    // Kept for another card, it reads as no card at all: a deleted card
    // leaves no trace for a screen reader.
    tile->setAccessibleName(QString());
    tile->setAccessibleDescription(QString());
    m_spare << tile;
}

// Scrolls no further than needed to show the card with its padding, and returns its tile, or null
// for an unknown id.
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
        // In a viewport 400 high at scroll 0, a card from 500 to 560 gives the target 160 +
        // kEndPadding. The top edge is tested first, so it wins for a card taller than the view.
        // QRect::bottom is one less than top plus height, hence the + 1.
        int target = scroll;
        if (card.top() - kEndPadding < scroll)
            target = card.top() - kEndPadding;
        else if (card.bottom() + 1 + kEndPadding > scroll + height)
            target = card.bottom() + 1 + kEndPadding - height;
        if (target == scroll)
            break;
        // A running scroll animation would overwrite the new value on its next step.
        m_scrollAnimation.stop();
        verticalScrollBar()->setValue(target);
    }
    // Needed even when nothing scrolled, so that the card has a tile before it is looked up.
    updateVisibleTiles();
    return tileFor(cardId);
}

// Goes by the places where cards rest, without the shift of a running transition. With tops 10 and
// 60 and heights of 40, y = 45 hits the first card and y = 55 falls in the gap.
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
    // Includes the shift and the scroll, so the marker stays with its card while the list moves.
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
    // With this attribute Qt does not clear the viewport before painting, so the backdrop must
    // cover the whole region it is handed. Without a backdrop nothing here would fill it, so the
    // attribute goes off again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    viewport()->update();
}

void CardListView::paintEvent(QPaintEvent* event) {
    if (!m_drawn) {
        // The tiles ahead of the view come after the first frame.
        m_drawn = true;
        // Tiles bound before the first frame skipped their shine and get it here. Doing so before
        // updateVisibleTiles leaves out the overscan tiles, which start theirs as they are bound.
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
        // Keeps whatever the backdrop sets on the painter away from the markers drawn after it.
        painter.save();
        m_backdrop(painter, viewport(), event->region());
        painter.restore();
    }
    const QColor ink = Theme::accentText().withOpacity(0.55).resolved();
    // The old and new markers cross-fade: at progress 0.25 the old one is drawn at 0.75 and the
    // new one at 0.25.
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
    // Text wraps differently at another width, so every height falls back to an estimate and is
    // measured again when needed. A change of height alone keeps the measured values.
    if (m_heightWidth != tileWidth() && !m_cards.isEmpty()) {
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            m_heights[size_t(i)] = CardView::estimatedTileHeight(m_cards.at(i), m_contextOf(m_cards.at(i)));
            m_measured[size_t(i)] = false;
        }
        m_heightWidth = tileWidth();
        recomputeTops();
    }
    // Runs for every resize, as the viewport's height sets the scroll range and how many cards
    // need tiles.
    refreshLayout();
}

void CardListView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ShiftModifier) {
        // An ignored wheel event goes on to the parent widget, so Shift and wheel never scroll
        // this list.
        event->ignore();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CardListView::scrollContentsBy(int dx, int dy) {
    // Moves the tiles and the pixels already drawn; only the strip that
    // comes into view is painted.
    viewport()->scroll(dx, dy);
    // The scroll above moved the tiles too, so those already in place need no new geometry; cards
    // coming into range get theirs here.
    updateVisibleTiles();
}

void CardListView::scrollToFooter(bool animated) {
    // The cards that will show above the footer are measured first, so the
    // footer lands exactly at the bottom.
    int filled = 0;
    // Walks back from the last card until the viewport plus kOverscan is filled, so a long list is
    // not measured as a whole.
    qsizetype from = m_cards.size();
    while (from > 0 && filled < viewport()->height() + kOverscan)
        filled += m_heights[size_t(--from)] + kSpacing;
    if (measure(from, m_cards.size()))
        recomputeTops();
    updateScrollRange();
    const int target = std::clamp(contentHeight() - viewport()->height(), 0, verticalScrollBar()->maximum());
    // Stopping early does not emit finished, so an interrupted run does not call this method
    // again.
    m_scrollAnimation.stop();
    if (!animated || target == verticalScrollBar()->value()) {
        // Setting the value runs updateVisibleTiles, which may measure more cards; that is why the
        // range and the end are worked out again below.
        verticalScrollBar()->setValue(target);
        // Measuring what came into view can move the end once more.
        updateScrollRange();
        verticalScrollBar()->setValue(
            std::clamp(contentHeight() - viewport()->height(), 0, verticalScrollBar()->maximum()));
        return;
    }
    const Animation animation = reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15);
    animation.applyTo(m_scrollAnimation);
    // Starts from where the list stands now, so a call in the middle of an earlier scroll goes on
    // without a jump.
    m_scrollAnimation.setStartValue(verticalScrollBar()->value());
    m_scrollAnimation.setEndValue(target);
    m_scrollAnimation.start();
}

} // namespace vantle
