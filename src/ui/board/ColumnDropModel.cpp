/*
 * Decides whether a card dragged over one column may land there and turns an accepted drop into a
 * move in the store. Hovering sets the highlight and the marker card, and a drop on a card looks
 * up its index in the store's current list. Both hover fields are reset together after a move, on
 * leaving the column and at the end of the drag.
 */
#include "ColumnDropModel.h"

#include "store/BoardStore.h"

namespace vantle {

ColumnDropModel::ColumnDropModel(BoardStore& store, QString columnId)
    : m_store(store), m_columnId(std::move(columnId)) {}

bool ColumnDropModel::acceptsDrops() const { return !m_store.isInboxColumn(m_columnId); }

void ColumnDropModel::columnTargeted(bool entered) {
    if (entered) {
        m_isCardDropTargeted = acceptsDrops();
    } else {
        // Leaving a card is not reported, so the marker has to go with the highlight here.
        clear();
    }
}

void ColumnDropModel::cardTargeted(const QString& cardId) {
    if (acceptsDrops())
        m_dropTargetCardId = cardId;
}

std::optional<QString> ColumnDropModel::draggedCard(const QStringList& texts) const {
    if (texts.isEmpty())
        return std::nullopt;
    // Text that names no card (dragged in from another program) is taken,
    // and the store moves nothing for it.
    return texts.first();
}

bool ColumnDropModel::dropOnCard(const QStringList& texts, const QString& targetCardId) {
    if (!acceptsDrops())
        return false;
    const std::optional<QString> dragged = draggedCard(texts);
    if (!dragged || *dragged == targetCardId)
        return false;
    const QList<Card> cards = m_store.cardsByColumn().value(m_columnId);
    qsizetype index = -1;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i].id == targetCardId) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    // Dropped on the column's third card, the dragged one is moved to index 2.
    m_store.moveCard(*dragged, m_columnId, index, true);
    clear();
    return true;
}

bool ColumnDropModel::dropOnColumn(const QStringList& texts) {
    if (!acceptsDrops())
        return false;
    const std::optional<QString> dragged = draggedCard(texts);
    if (!dragged)
        return false;
    // One past the last index: 3 for a column of three cards, 0 for one without an entry.
    m_store.moveCard(*dragged, m_columnId, m_store.cardsByColumn().value(m_columnId).size(), true);
    clear();
    return true;
}

void ColumnDropModel::dragEnded() { clear(); }

void ColumnDropModel::clear() {
    m_isCardDropTargeted = false;
    m_dropTargetCardId.reset();
}

} // namespace vantle
