// Card creation, editing, completion and deletion.

#include "BoardStore.h"
#include "CardContent.h"
#include "ErrorText.h"
#include "MeetingCardMatch.h"

#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

namespace vantle {

namespace {
const QString kInsert = QStringLiteral("insert");
const QString kUpdate = QStringLiteral("update");
} // namespace

// The Inbox is recognised by its type, so its title plays no part. The first match in list order
// wins, and a board without such a column gives nullopt, which callers must handle.
std::optional<Column> BoardStore::inboxColumn() const {
    for (const Column& column : m_columns) {
        if (column.type == ColumnType::identified)
            return column;
    }
    return std::nullopt;
}

bool BoardStore::isInboxColumn(const QString& columnId) const {
    for (const Column& column : m_columns) {
        if (column.id == columnId)
            return column.type == ColumnType::identified;
    }
    return false;
}

qsizetype BoardStore::inboxCardCount() const {
    const std::optional<Column> inbox = inboxColumn();
    return inbox ? m_cardsByColumn.value(inbox->id).size() : 0;
}

// Builds the card in memory and leaves the checks, the storing and the error toast to the overload
// below. The position is the length of the column's list, so a column holding positions 0 to 2
// gives the new card 3, and a column without a list gives 0.
void BoardStore::addCard(const QString& title, const QString& columnId, CardSource source) {
    Card card;
    card.id = newUuidString();
    card.columnId = columnId;
    card.title = title;
    card.position = m_cardsByColumn.value(columnId).size();
    card.source = source;
    card.cardType = CardType::task;
    card.createdAt = Clock::now();
    (void)addCard(card);
}

// Returns true only when a new row was stored. The row goes in first; the event, the sync entry
// and the lists follow, so a failed insert adds nothing to the board or to the sync queue.
bool BoardStore::addCard(const Card& card) {
    // Only meeting suggestions wait in the Inbox.
    if (isInboxColumn(card.columnId) && card.source != CardSource::granola)
        return false;

    // A repeat still returns false, but a copy waiting in the Inbox takes in the incoming details
    // through updateCard; one that sits in another column is left as it is.
    if (const std::optional<Card> existing = existingCard(card)) {
        if (isInboxColumn(existing->columnId))
            updateCard(existing->id, [&card](Card& target) { mergeIncoming(card, target); });
        return false;
    }

    finishPendingMoves();
    try {
        m_db->insertCard(card);
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't save card: "), error);
        return false;
    }

    const bool fromMeeting = card.source == CardSource::granola;
    try {
        m_db->insertCardEvent(card.id, CardEvent::Kind::created,
                              fromMeeting ? CardEvent::Actor::granola : CardEvent::Actor::user,
                              fromMeeting ? card.sourceMeetingTitle : std::nullopt, Clock::now());
    } catch (const std::exception&) {
        // History is best effort.
    }
    enqueueCardSync(kInsert, card);

    QList<Card> cards = m_cardsByColumn.value(card.columnId);
    cards.append(card);
    publishCards(card.columnId, std::move(cards));
    m_cardColumnIndex.insert(card.id, card.columnId);
    return true;
}

// An equal id makes a repeat whatever the source. Beyond that, only meeting suggestions are
// compared by content, against the cards of all columns, so two user cards with the same title can
// both stay.
std::optional<Card> BoardStore::existingCard(const Card& incoming) const {
    if (const std::optional<CardLocation> found = findCard(incoming.id))
        return found->card;
    if (incoming.source != CardSource::granola)
        return std::nullopt;
    for (const QList<Card>& cards : m_cardsByColumn) {
        for (const Card& candidate : cards) {
            if (repeatsSuggestion(candidate, incoming))
                return candidate;
        }
    }
    return std::nullopt;
}

void BoardStore::updateCard(const QString& id, const CardEdit& edit) {
    (void)storeCardEdit(id, edit);
}

// True means the row was found and now holds the edit, even if the edit changed nothing; false
// means the card is unknown or the write failed. toggleDone relies on this before it records an
// event.
bool BoardStore::storeCardEdit(const QString& id, const CardEdit& edit) {
    finishPendingMoves();
    const std::optional<CardLocation> found = findCard(id);
    if (!found)
        return false;

    Card written;
    bool rowChanged = false;
    try {
        // Read and write in one transaction: the edit lands on the row as it
        // is, so another writer's change to a field the edit leaves alone
        // is kept.
        written = m_db->dbQueue().write([&](db::Connection&) {
            std::optional<Card> current = m_db->fetchCard(id);
            if (!current)
                throw DatabaseError(DatabaseError::Kind::cardNotFound);
            const QString storedColumnId = current->columnId;
            const qint64 storedPosition = current->position;
            // The view's flags are taken from the board, so the edit sees them and the returned
            // card carries them back. An edit that just clears isNew leaves rowChanged false, yet
            // the returned card has the flag cleared.
            current->isNudge = found->card.isNudge;
            current->isDismissing = found->card.isDismissing;
            current->isNew = found->card.isNew;
            const Card stored = *current;
            edit(*current);
            // An edit never moves a card.
            current->columnId = storedColumnId;
            current->position = storedPosition;
            // The view's flags are never stored: a row the edit leaves as it
            // was keeps its time and goes to sync no second time.
            Card asStored = *current;
            asStored.isNudge = stored.isNudge;
            asStored.isDismissing = stored.isDismissing;
            asStored.isNew = stored.isNew;
            rowChanged = !sameContent(asStored, stored);
            if (rowChanged)
                m_db->updateCard(*current);
            return *current;
        });
    } catch (const DatabaseError& error) {
        // Deleted by another writer: nothing to write to. The reload takes
        // it off the board, and whoever was editing it learns so there.
        if (error.kind() == DatabaseError::Kind::cardNotFound)
            scheduleReload();
        else
            showErrorToast(QStringLiteral("Couldn't update card: "), error);
        return false;
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't update card: "), error);
        return false;
    }

    // Shown where the board has it; a reload brings any move by another
    // writer.
    Card shown = written;
    shown.columnId = found->columnId;
    shown.position = found->card.position;
    if (!sameContent(shown, found->card)) {
        QList<Card> cards = m_cardsByColumn.value(found->columnId);
        cards[found->index] = shown;
        publishCards(found->columnId, std::move(cards));
    }
    // Sync gets the row as stored, with the database's column and position, not the board's values
    // that were put into shown.
    if (rowChanged)
        enqueueCardSync(kUpdate, written);
    return true;
}

void BoardStore::toggleDone(const QString& id) {
    const std::optional<CardLocation> found = findCard(id);
    if (!found)
        return;
    // The user's intent is the opposite of what the board shows.
    const bool done = !found->card.isDone;
    // Sets a fixed value rather than flipping the row's own: if the board shows the card open and
    // another writer has already completed it, it stays completed.
    if (!storeCardEdit(id, [done](Card& card) { card.isDone = done; }))
        return;
    const std::optional<CardLocation> now = findCard(id);
    if (!now)
        return;
    try {
        m_db->insertCardEvent(id, now->card.isDone ? CardEvent::Kind::completed : CardEvent::Kind::reopened,
                              CardEvent::Actor::user, std::nullopt, Clock::now());
    } catch (const std::exception&) {
        // History is best effort.
    }
}

void BoardStore::deleteCard(const QString& id) {
    if (!m_cardColumnIndex.contains(id))
        return;
    finishPendingMoves();
    try {
        // One transaction, so the card and its unsynced events go together or both stay. The
        // deletion is queued for sync after this, at the end, out of reach of that clearing.
        m_db->dbQueue().write([&](db::Connection&) {
            m_db->deleteCard(id);
            m_db->deleteUnsyncedEvents(QStringLiteral("cards"), {id});
        });
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't delete card: "), error);
        return;
    }
    emit cardDeleted(id);

    if (m_selectedCardId == id)
        setSelectedCardId(std::nullopt);

    const QString columnId = m_cardColumnIndex.value(id);
    QList<Card> cards = m_cardsByColumn.value(columnId);
    cards.removeIf([&id](const Card& card) { return card.id == id; });
    // Closes the gap: with positions 0 to 3, removing the card at 1 leaves 0, 1, 2. addCard counts
    // on this when it takes the list's length as the next position.
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards[i].position = i;
    publishCards(columnId, std::move(cards));
    m_cardColumnIndex.remove(id);
    enqueueSyncDeletion(QStringLiteral("cards"), id);
}

// Replaces the column's whole list and signals once. It leaves m_cardColumnIndex alone, so a
// caller that adds or removes a card must update the index itself.
void BoardStore::publishCards(const QString& columnId, QList<Card> cards) {
    m_cardsByColumn.insert(columnId, std::move(cards));
    emit cardsByColumnChanged();
}

void BoardStore::showErrorToast(const QString& prefix, const std::exception& error) {
    showToast(prefix + describe(error), ToastMessage::ToastType::error);
}

} // namespace vantle
