/*
 * Two routes lead here: Qt's own drag events, and direct calls to the cardDrag methods with a
 * point in the column's coordinates. Both report to the drop model held by the ColumnModel, which
 * decides what is targeted and whether a drop is taken. refreshDropState() then copies that state
 * to the list's marker and the highlight animation, so it has to run after the model has changed.
 * Dragging a tile out begins here too, through a CardDragSession.
 */
#include "ColumnView.h"

#include "CardDragPayload.h"
#include "CardDragSession.h"

#include "store/BoardStore.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QDragEnterEvent>
#include <QMimeData>

// The column as the target of a dragged card: the highlight, the insertion
// marker, and the drop; and the start of a drag from one of its tiles.

namespace vantle {

// Empty when the point is outside the list's viewport, as over the header or foot button. The drop
// handlers take an empty result as a drop on the column itself.
std::optional<QString> ColumnView::cardUnder(const QPoint& pos) const {
    const QPoint inViewport = m_list->viewport()->mapFrom(this, pos);
    if (!m_list->viewport()->rect().contains(inViewport))
        return std::nullopt;
    return m_list->cardAt(inViewport);
}

void ColumnView::refreshDropState() {
    const ColumnDropModel& drop = m_model.drop();
    m_list->setDropMarker(drop.dropTargetCardId());
    const qreal target = drop.isCardDropTargeted() ? 1.0 : 0.0;
    // While an animation runs, its end value tells where the highlight is heading; otherwise the
    // shown value does. Both must equal the target before there is nothing to do.
    const qreal current = m_highlightAnimation.state() == QAbstractAnimation::Running
                              ? m_highlightAnimation.endValue().toReal()
                              : m_highlight;
    if (current == target && m_highlight == target)
        return;
    m_highlightAnimation.stop();
    (reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15)).applyTo(m_highlightAnimation);
    // Starting from the shown value avoids a jump: a drag that leaves when the highlight is at 0.4
    // fades from 0.4 to 0, not from 1.
    m_highlightAnimation.setStartValue(m_highlight);
    m_highlightAnimation.setEndValue(target);
    m_highlightAnimation.start();
}

void ColumnView::cardDragOver(const QPoint& pos) {
    if (!m_model.drop().acceptsDrops())
        return;
    if (!m_model.drop().isCardDropTargeted())
        m_model.drop().columnTargeted(true);
    // With no card under the point, this call leaves the model's card target as it stands.
    if (const auto card = cardUnder(pos))
        m_model.drop().cardTargeted(*card);
    refreshDropState();
}

void ColumnView::cardDragLeft() {
    m_model.drop().columnTargeted(false);
    refreshDropState();
}

bool ColumnView::cardDropped(const QString& cardId, const QPoint& pos) {
    const QStringList texts{cardId};
    bool accepted = false;
    if (const auto card = cardUnder(pos))
        accepted = m_model.drop().dropOnCard(texts, *card);
    else
        accepted = m_model.drop().dropOnColumn(texts);
    // The drag is over either way.
    m_model.drop().dragEnded();
    // Follows dragEnded(), so the marker and highlight are drawn from the state after the drag,
    // even when the drop was refused.
    refreshDropState();
    return accepted;
}

void ColumnView::dragEnterEvent(QDragEnterEvent* event) {
    // Card drags and plain text; the Inbox takes none and shows nothing.
    if (!CardDragPayload::isDroppable(*event->mimeData()) || !m_model.drop().acceptsDrops()) {
        event->ignore();
        return;
    }
    // A copy action tells the drag's source that its data is not being moved away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_model.drop().columnTargeted(true);
    cardDragOver(event->position().toPoint());
}

void ColumnView::dragMoveEvent(QDragMoveEvent* event) {
    if (!CardDragPayload::isDroppable(*event->mimeData()) || !m_model.drop().acceptsDrops()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    cardDragOver(event->position().toPoint());
}

void ColumnView::dragLeaveEvent(QDragLeaveEvent*) {
    cardDragLeft();
}

void ColumnView::dropEvent(QDropEvent* event) {
    const QStringList texts = CardDragPayload::texts(*event->mimeData());
    bool accepted = false;
    if (const auto card = cardUnder(event->position().toPoint()))
        accepted = m_model.drop().dropOnCard(texts, *card);
    else
        accepted = m_model.drop().dropOnColumn(texts);
    // The drag is over either way.
    m_model.drop().dragEnded();
    refreshDropState();
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(accepted);
}

void ColumnView::startDrag(const QString& cardId, const QPoint& globalPos) {
    // A card no longer in the store starts no drag.
    const auto location = m_store.findCard(cardId);
    if (!location)
        return;
    // Inside the window, without the platform's nested drag loop.
    CardDragSession::start(cardId, location->card.title, this, globalPos);
}

} // namespace vantle
