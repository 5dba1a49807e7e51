// Card moves, acceptance of Inbox cards and the keyboard selection.

#include "BoardStore.h"
#include "CardContent.h"
#include "CardMoveChain.h"

#include "model/DatabaseManager.h"
#include "model/DueDate.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QTimer>

namespace vantle {

namespace {
const Column* columnWithId(const QList<Column>& columns, const QString& id) {
    for (const Column& column : columns) {
        if (column.id == id)
            return &column;
    }
    return nullptr;
}

QStringList idsOf(const QList<Card>& cards) {
    QStringList ids;
    ids.reserve(cards.size());
    for (const Card& card : cards)
        ids.append(card.id);
    return ids;
}

// Renumbers the list; with a column id, files every card under it.
void renumber(QList<Card>& cards, const std::optional<QString>& columnId = std::nullopt) {
    for (qsizetype i = 0; i < cards.size(); ++i) {
        cards[i].position = i;
        if (columnId)
            cards[i].columnId = *columnId;
    }
}

} // namespace

void BoardStore::moveCard(const QString& id, const QString& columnId, qsizetype index, bool recordEvent) {
    if (isInboxColumn(columnId))
        return;
    const std::optional<CardLocation> found = findCard(id);
    if (!found)
        return;
    const QString sourceId = found->columnId;
    const bool sameColumn = sourceId == columnId;

    const QList<Card> sourceBefore = m_cardsByColumn.value(sourceId);
    const QList<Card> targetBefore = m_cardsByColumn.value(columnId);
    QList<Card> remaining = sourceBefore;
    remaining.removeIf([&id](const Card& card) { return card.id == id; });
    QList<Card> target = sameColumn ? remaining : targetBefore;

    const Column* sourceColumn = columnWithId(m_columns, sourceId);
    const Column* targetColumn = columnWithId(m_columns, columnId);
    Card moved = found->card;
    moved.isDone =
        isDoneAfterMove(moved.isDone, sourceColumn ? std::optional(sourceColumn->type) : std::nullopt,
                        targetColumn ? targetColumn->type : ColumnType::standard);
    // The index counts the list before the card left it: moving down within
    // its own column, the card lands before the card that held the index.
    const qsizetype insertAt = sameColumn && found->index < index ? index - 1 : index;
    target.insert(std::clamp<qsizetype>(insertAt, 0, target.size()), moved);

    renumber(remaining);
    renumber(target, columnId);
    if (!sameColumn)
        m_cardsByColumn.insert(sourceId, remaining);
    m_cardsByColumn.insert(columnId, target);
    emit cardsByColumnChanged();
    m_cardColumnIndex.insert(id, columnId);

    QList<std::pair<QString, QStringList>> orders;
    if (!sameColumn)
        orders.append({sourceId, idsOf(remaining)});
    orders.append({columnId, idsOf(target)});

    std::optional<QString> eventDetail;
    const bool writesEvent = recordEvent && !sameColumn;
    if (writesEvent && targetColumn)
        eventDetail = targetColumn->title;

    const std::shared_ptr<DatabaseManager> db = m_db;
    const QPointer<SyncEngineRef> engine = m_syncEngine;
    const QPointer<BoardStore> self(this);
    const MoveUndo undo{
        id, sourceId, columnId, sourceBefore, targetBefore, sameColumn ? target : remaining, target};

    CardMoveChain::Step step;
    step.write = [db, id, columnId, orders] { db->moveCardInOrder(id, columnId, orders); };
    // The history entry and the sync rows follow only a stored move; the
    // rows carry the cards as the database now holds them.
    step.succeeded = [db, engine, id, writesEvent, eventDetail, sourceId, columnId, sameColumn] {
        if (writesEvent) {
            try {
                db->insertCardEvent(id, CardEvent::Kind::moved, CardEvent::Actor::user, eventDetail,
                                    Clock::now());
            } catch (const std::exception&) {
                // History is best effort.
            }
        }
        if (!engine || !engine->syncEnabled())
            return;
        QList<Card> written;
        try {
            if (!sameColumn)
                written = db->fetchCards(sourceId);
            written += db->fetchCards(columnId);
        } catch (const std::exception&) {
            // Unreadable now: the next change of these cards queues them.
            return;
        }
        enqueueCardUpdates(written, engine);
    };
    step.failed = [self, undo](const QString& description) {
        if (self)
            self->undoFailedMove(undo, description);
    };

    if (!m_moveChain)
        m_moveChain = std::make_shared<CardMoveChain>();
    m_moveChain->append(std::move(step));
}

void BoardStore::finishPendingMoves() {
    if (m_moveChain)
        m_moveChain->runPending();
}

void BoardStore::undoFailedMove(const MoveUndo& undo, const QString& description) {
    // Put back only what still shows this move; anything changed since is
    // left to the reload.
    const bool unchanged = sameContent(m_cardsByColumn.value(undo.sourceId), undo.sourceAfter) &&
                           sameContent(m_cardsByColumn.value(undo.targetId), undo.targetAfter);
    if (unchanged) {
        m_cardsByColumn.insert(undo.sourceId, undo.sourceBefore);
        if (undo.targetId != undo.sourceId)
            m_cardsByColumn.insert(undo.targetId, undo.targetBefore);
        emit cardsByColumnChanged();
        m_cardColumnIndex.insert(undo.cardId, undo.sourceId);
    }
    showToast(QStringLiteral("Couldn't move card: ") + description, ToastMessage::ToastType::error);
    scheduleReload();
}

void BoardStore::acceptCard(const QString& id) {
    const auto column = m_cardColumnIndex.constFind(id);
    if (column == m_cardColumnIndex.cend() || !isInboxColumn(*column))
        return;
    const std::optional<Column> target = firstStandardColumn();
    if (!target)
        return;

    const bool still = reducesMotion();
    if (!still) {
        ++m_acceptCelebrationTick;
        m_acceptCelebration = AcceptCelebration{target->id, m_acceptCelebrationTick};
        emit acceptCelebrationChanged();
    }
    const bool springBefore = std::exchange(m_applyingSpringChange, !still);
    updateCard(id, [](Card& card) {
        card.source = CardSource::manual;
        card.confidence.reset();
        card.isNew = false;
    });
    moveCard(id, target->id, 0, false);
    m_applyingSpringChange = springBefore;
    try {
        m_db->insertCardEvent(id, CardEvent::Kind::accepted, CardEvent::Actor::user, std::nullopt,
                              Clock::now());
    } catch (const std::exception&) {
        // History is best effort.
    }

    QTimer::singleShot(titleFocusDelayMs, this, [this, id] {
        std::optional<Card> card;
        try {
            card = m_db->fetchCard(id);
        } catch (const std::exception&) {
            // Unreadable counts as gone.
        }
        if (!card)
            return;
        setSelectedCardId(id);
        setPendingTitleFocusCardId(id);
    });
}

void BoardStore::selectCard(const QString& id) {
    setSelectedCardId(m_selectedCardId == id ? std::nullopt : std::optional<QString>(id));
}

void BoardStore::selectPreviousCard() {
    if (!m_selectedCardId)
        return;
    const std::optional<CardLocation> found = findCard(*m_selectedCardId);
    if (!found || found->index == 0)
        return;
    setSelectedCardId(m_cardsByColumn.value(found->columnId).at(found->index - 1).id);
}

void BoardStore::selectNextCard() {
    if (!m_selectedCardId)
        return;
    const std::optional<CardLocation> found = findCard(*m_selectedCardId);
    if (!found)
        return;
    const QList<Card> cards = m_cardsByColumn.value(found->columnId);
    if (found->index + 1 < cards.size())
        setSelectedCardId(cards.at(found->index + 1).id);
}

void BoardStore::selectCardInAdjacentColumn(bool right) {
    if (!m_selectedCardId)
        return;
    const std::optional<CardLocation> found = findCard(*m_selectedCardId);
    if (!found)
        return;
    const qsizetype columnIndex =
        std::find_if(m_columns.cbegin(), m_columns.cend(),
                     [&](const Column& column) { return column.id == found->columnId; }) -
        m_columns.cbegin();
    if (columnIndex == m_columns.size())
        return;
    const qsizetype neighbour = columnIndex + (right ? 1 : -1);
    if (neighbour < 0 || neighbour >= m_columns.size())
        return;
    const QList<Card> cards = m_cardsByColumn.value(m_columns.at(neighbour).id);
    if (cards.isEmpty())
        return;
    setSelectedCardId(cards.at(std::min(found->index, cards.size() - 1)).id);
}

void BoardStore::setReduceMotionSource(std::function<bool()> source) {
    m_reduceMotionSource = std::move(source);
}

bool BoardStore::reducesMotion() const {
    if (m_reduceMotionSource)
        return m_reduceMotionSource();
    return Defaults::standard().boolValue(QStringLiteral("reduceMotion")).value_or(false);
}

} // namespace vantle
