#pragma once

#include "CardTileRules.h"
#include "CardView.h"
#include "DropMarkerFade.h"

#include "model/Card.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantle {

class BoardStore;

// The scrolling list of a column's tiles. Only the tiles in and near the
// visible part exist as widgets; they are kept by card id, so a card whose
// content did not change keeps its widget untouched, and a tile that
// scrolls away goes back to a pool for the next card that scrolls in. What
// a tile must remember (its shine, its done spray) is kept here by card id
// for every card of the list. After the cards comes one footer widget: the
// composer or the empty-state line.
class CardListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 12;
    static constexpr int kEndPadding = 8;
    static constexpr int kSpacing = 8;
    // Tiles are made this far beyond the visible part, once the list has
    // been drawn, so a small scroll needs no new tile.
    static constexpr int kOverscan = 200;

    using ContextOf = std::function<CardTileContext(const Card&)>;
    // Paints what lies behind the viewport (the board and the column), so
    // the viewport can be opaque: a scroll then moves its pixels and paints
    // only the strip that comes into view.
    using Backdrop = std::function<void(QPainter&, QWidget* viewport, const QRegion& exposed)>;

    CardListView(BoardStore& store, ContextOf contextOf, QWidget* parent = nullptr);

    // The column's cards as the store now publishes them. Unchanged cards
    // keep their tiles as they are; changed ones are redrawn in place.
    void setCards(const QList<Card>& cards);
    // The context (selection, markdown count) may have changed for any card.
    void refreshContexts();
    const QList<Card>& cards() const { return m_cards; }

    void setBackdrop(Backdrop backdrop);
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    void refreshLayout();
    // Scrolls so the footer's bottom is at the bottom of the visible part.
    void scrollToFooter(bool animated);

    // The card whose tile lies under a point of the viewport, if any.
    std::optional<QString> cardAt(const QPoint& viewportPos) const;
    // The insertion marker above this card; none hides it.
    void setDropMarker(const std::optional<QString>& cardId);
    const std::optional<QString>& dropMarker() const { return m_markerFade.target(); }
    // The marker's rectangle in the viewport, when shown.
    std::optional<QRectF> dropMarkerRect() const;
    // 0 to 1: how much of the marker above this card is drawn now (the
    // marker fades in where it goes and out where it was).
    qreal dropMarkerOpacity(const QString& cardId) const;

    // Changes of the list of ids move the tiles with a spring, fade new
    // tiles in and slide removed ones out to the trailing edge.
    bool isAnimating() const;
    // The running (or last) change's length and curve.
    int transitionDurationMs() const { return m_listAnimation.duration(); }
    QEasingCurve transitionCurve() const { return m_listAnimation.easingCurve(); }
    // Tiles of removed cards still on their way out.
    QList<CardView*> leavingTiles() const;
    // Removes a suggestion as its dismiss button asks: the store deletes the
    // card, and its tile leaves with an ease-out of 0.3 s, or at once with
    // reduce motion.
    void dismiss(const QString& cardId);

    // Scrolls the card wholly into view when it is not, which builds its
    // tile; the tile, or none for a card not in the list.
    CardView* revealCard(const QString& cardId);
    // The card's place in the list, or -1.
    qsizetype cardIndex(const QString& cardId) const { return index().value(cardId, -1); }
    // The tile shown for a card, when it has one now.
    CardView* tileFor(const QString& cardId) const { return m_tiles.value(cardId); }
    qsizetype tileWidgetCount() const { return m_tiles.size() + m_spare.size(); }
    const CardTileState* stateOf(const QString& cardId) const;
    // The card's rectangle in content coordinates.
    QRect cardRect(qsizetype index) const;
    int contentHeight() const;

signals:
    void dragRequested(const QString& cardId, const QPoint& globalPos);
    // Tiles went back to the pool or were handed other cards.
    void tilesRebound();
    // A shown card turned done; `center` is the checkbox centre in the viewport.
    void doneCelebration(const QString& cardId, QPoint center);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Shift and the wheel scroll the board sideways, not the list.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCards(const QList<Card>& cards);
    static bool contains(const QList<Card>& cards, const QString& cardId);
    // The card after `cardId` here that stays in `cards`, else the one before.
    std::optional<QString> heirOf(const QString& cardId, const QList<Card>& cards) const;
    int tileWidth() const;
    int heightOf(const Card& card) const;
    void fillFromEmpty(const QList<Card>& cards);
    // Cards not measured yet take their estimate in a later turn.
    void scheduleEstimates();
    void estimateUnmeasured();
    // Card index by id, made again when first asked for after a change.
    const QHash<QString, qsizetype>& index() const;
    // Measures the cards of [begin, end) not yet measured; true when a
    // height changed.
    bool measure(qsizetype begin, qsizetype end);
    // The range of cards in or near view for the current scroll.
    std::pair<qsizetype, qsizetype> rangeInView() const;
    void recomputeTops();
    void updateScrollRange();
    void updateVisibleTiles();
    void startShine(const QString& cardId);
    // A suggestion shown for the first time starts its shine.
    void shineIfNew(CardView* tile, CardTileState& state, bool reduceMotion);
    // The change of ids from `oldIds` (with their tops) to the current list.
    void startListTransition(const QHash<QString, qsizetype>& oldIndexOf, const std::vector<int>& oldTops,
                             QHash<QString, CardView*>& leaving);
    int shiftOf(const QString& cardId) const;
    void finishListTransition();
    // A tile no longer shown for its card goes back to the pool.
    void retire(CardView* tile);
    std::optional<QRectF> markerRectFor(const QString& cardId) const;

    BoardStore& m_store;
    ContextOf m_contextOf;
    Backdrop m_backdrop;
    QList<Card> m_cards;
    mutable QHash<QString, qsizetype> m_indexOf;
    mutable bool m_indexStale = false;
    bool m_estimatesPending = false;
    bool m_drawn = false;       // painted at least once
    std::vector<int> m_heights; // exact once measured, else a guess
    std::vector<bool> m_measured;
    std::vector<int> m_tops; // content y of each card
    int m_heightWidth = -1;  // the width the heights were measured for
    // Node-based, so a tile's pointer to its card's state stays valid while
    // other cards come and go.
    std::unordered_map<QString, CardTileState> m_states;
    QHash<QString, CardView*> m_tiles;
    QList<CardView*> m_spare;
    QPointer<QWidget> m_footer;
    QVariantAnimation m_scrollAnimation;

    // The running change of the list: its progress, where each moved card
    // started (as an offset from its new top), the cards that came in and
    // the tiles of those that left (content rectangles at the start).
    QVariantAnimation m_listAnimation;
    qreal m_listProgress = 1;
    QHash<QString, int> m_shiftFrom;
    int m_footerShiftFrom = 0;
    QHash<QString, qreal> m_entering; // presence at the start
    struct Leaving {
        CardView* tile;
        QRect from;
    };
    QList<Leaving> m_leaving;
    // The next removal is a dismiss: its own animation, or none.
    bool m_dismissing = false;
    DropMarkerFade m_markerFade;
};

} // namespace vantle
