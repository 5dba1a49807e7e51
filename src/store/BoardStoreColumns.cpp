// Column operations: the composer request, add, rename, delete and reorder.

#include "BoardStore.h"

#include "model/DatabaseError.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <algorithm>

namespace vantle {

namespace {
// A copy of the columns in position order; equal positions keep their order.
QList<Column> inPositionOrder(QList<Column> columns) {
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column& a, const Column& b) { return a.position < b.position; });
    return columns;
}

// Returns an index into the list passed in, or -1 when the id is absent. m_columns need not be in
// position order, so an index found there must not be used on a sorted copy.
qsizetype indexOfColumn(const QList<Column>& columns, const QString& id) {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).id == id)
            return i;
    }
    return -1;
}

bool staysPut(const Column& column) {
    return column.type == ColumnType::identified || column.type == ColumnType::done;
}

// The indexes, in position order, of the first column that is not the Inbox
// and of the last one that is not Done (-1 when there is none).
std::pair<qsizetype, qsizetype> movableBounds(const QList<Column>& ordered) {
    // Inbox, A, B, Done gives 1 and 2. Inbox and Done alone give 1 and 0: lower above upper means
    // no column can move. Starting at the size keeps that true for a list that holds nothing but
    // an Inbox.
    qsizetype lower = ordered.size();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).type != ColumnType::identified) {
            lower = i;
            break;
        }
    }
    qsizetype upper = -1;
    for (qsizetype i = ordered.size() - 1; i >= 0; --i) {
        if (ordered.at(i).type != ColumnType::done) {
            upper = i;
            break;
        }
    }
    return {lower, upper};
}
} // namespace

// Compares positions instead of relying on the order of m_columns. With equal positions the column
// listed first wins.
std::optional<Column> BoardStore::firstStandardColumn() const {
    std::optional<Column> first;
    for (const Column& column : m_columns) {
        if (column.type == ColumnType::standard && (!first || column.position < first->position))
            first = column;
    }
    return first;
}

void BoardStore::openComposer() {
    const std::optional<Column> column = firstStandardColumn();
    if (!column) {
        showToast(QStringLiteral("Add a column first"), ToastMessage::ToastType::error);
        return;
    }
    setPendingSection(AppSection::board);
    setPendingComposerColumnId(column->id);
}

// The position is the number of columns: four columns numbered 0 to 3 give the new one 4, the
// right end. It joins m_columns after the insert succeeds, and gets an empty card list at once.
void BoardStore::addColumn(const QString& title) {
    const Column column{newUuidString(), title, m_columns.size(), ColumnType::standard, Clock::now()};
    finishPendingMoves();
    try {
        m_db->insertColumn(column);
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't add column: "), error);
        return;
    }
    m_columns.append(column);
    emit columnsChanged();
    publishCards(column.id, {});
    enqueueColumnSync(QStringLiteral("insert"), column);
}

// Edits a copy and puts it into m_columns after the write succeeds, so on failure the board keeps
// the old title.
void BoardStore::renameColumn(const QString& id, const QString& title) {
    const qsizetype index = indexOfColumn(m_columns, id);
    if (index < 0)
        return;
    Column renamed = m_columns.at(index);
    renamed.title = title;
    finishPendingMoves();
    try {
        m_db->updateColumn(renamed);
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't rename column: "), error);
        return;
    }
    m_columns[index] = renamed;
    emit columnsChanged();
    enqueueColumnSync(QStringLiteral("update"), renamed);
}

void BoardStore::deleteColumn(const QString& id) {
    if (isInboxColumn(id))
        return;
    if (const qsizetype index = indexOfColumn(m_columns, id);
        index >= 0 && m_columns.at(index).type == ColumnType::done)
        return;
    finishPendingMoves();

    // Every card the database holds in the column goes to the Inbox, also
    // those an agent added that the board has not loaded yet; the cards and
    // the column go together or not at all.
    const std::optional<Column> inbox = inboxColumn();
    QList<Card> moved;
    // Tells the two failures apart for the toast: it is still true in the handler only if
    // moveAllCards itself threw.
    bool movingCards = false;
    try {
        m_db->dbQueue().write([&](db::Connection&) {
            if (inbox) {
                movingCards = true;
                moved = m_db->moveAllCards(id, inbox->id);
                movingCards = false;
            } else if (m_db->countCards(id) > 0) {
                // Without an Inbox the cards have nowhere to go; throwing abandons the
                // transaction, so the column and its cards stay. An empty column can still be
                // deleted.
                throw DatabaseError(DatabaseError::Kind::noInboxColumn);
            }
            m_db->deleteColumn(id);
            m_db->deleteUnsyncedEvents(QStringLiteral("columns"), {id});
        });
    } catch (const std::exception& error) {
        showErrorToast(movingCards ? QStringLiteral("Couldn't move cards to Inbox: ")
                                   : QStringLiteral("Couldn't delete column: "),
                       error);
        return;
    }

    if (inbox) {
        QList<Card> inboxCards = m_cardsByColumn.value(inbox->id);
        for (const Card& card : std::as_const(moved)) {
            inboxCards.append(card);
            m_cardColumnIndex.insert(card.id, inbox->id);
        }
        m_cardsByColumn.insert(inbox->id, std::move(inboxCards));
    }
    // Cards shown in the column that the database no longer held are gone.
    for (const Card& card : m_cardsByColumn.value(id)) {
        // Moved cards already point to the Inbox in the index, from the loop above, so their
        // entries are kept; those that still name this column are dropped.
        if (m_cardColumnIndex.value(card.id) == id)
            m_cardColumnIndex.remove(card.id);
    }
    m_cardsByColumn.remove(id);
    emit cardsByColumnChanged();
    m_columns.removeIf([&id](const Column& column) { return column.id == id; });
    emit columnsChanged();

    // The card updates are queued ahead of the column's deletion, so the cards are recorded in the
    // Inbox before the column they left goes.
    for (const Card& card : std::as_const(moved))
        enqueueCardSync(QStringLiteral("update"), card);
    enqueueSyncDeletion(QStringLiteral("columns"), id);
}

// Only the sign of offset counts. In Inbox, A, B, Done the bounds are 1 and 2: A can go right (1 <
// 2) but not left (1 < 1 fails).
bool BoardStore::canMoveColumn(const QString& id, int offset) const {
    const QList<Column> ordered = inPositionOrder(m_columns);
    const qsizetype index = indexOfColumn(ordered, id);
    if (index < 0 || staysPut(ordered.at(index)))
        return false;
    const auto [lower, upper] = movableBounds(ordered);
    if (offset < 0)
        return lower < index;
    if (offset > 0)
        return index < upper;
    return false;
}

// In Inbox, A, B, Done, moving A by 1 gives 1 + 1 + 1 = 3, the gap after B; moving B by -1 gives 2
// - 1 = 1, the gap before A. reorderColumns keeps the result within bounds.
void BoardStore::moveColumn(const QString& id, int offset) {
    const qsizetype index = indexOfColumn(inPositionOrder(m_columns), id);
    if (index < 0)
        return;
    // An insertion point counted before the column is taken out: moving
    // right must point past the next column.
    reorderColumns(id, index + offset + (offset >= 1 ? 1 : 0));
}

// Moves the whole column that holds the selected card, not the card itself. Without a selection,
// or with an id missing from the index, it does nothing.
void BoardStore::moveSelectedCardColumn(int offset) {
    if (!m_selectedCardId)
        return;
    const auto column = m_cardColumnIndex.constFind(*m_selectedCardId);
    if (column == m_cardColumnIndex.cend())
        return;
    if (canMoveColumn(*column, offset))
        moveColumn(*column, offset);
}

void BoardStore::reorderColumns(const QString& id, qsizetype destination) {
    const qsizetype listed = indexOfColumn(m_columns, id);
    if (listed < 0 || staysPut(m_columns.at(listed)))
        return;
    QList<Column> ordered = inPositionOrder(m_columns);
    const auto [lower, lastMovable] = movableBounds(ordered);
    const qsizetype upper = lastMovable + 1;
    if (upper < lower)
        return;
    // Destinations are gaps between columns, so upper is one past the last movable column. In
    // Inbox, A, B, Done the gaps 1 to 3 are allowed: 0 becomes 1 and 9 becomes 3.
    const qsizetype dest = std::max(std::min(destination, upper), lower);
    const qsizetype current = indexOfColumn(ordered, id);
    // Taking the column out shifts the later gaps left by one. For A at 1, gap 3 becomes index 2,
    // while gaps 1 and 2, on either side of A, both come to 1 and change nothing.
    const qsizetype insertAt = current < dest ? dest - 1 : dest;
    if (insertAt == current)
        return;

    ordered.insert(insertAt, ordered.takeAt(current));
    for (qsizetype i = 0; i < ordered.size(); ++i)
        ordered[i].position = i;
    finishPendingMoves();
    try {
        m_db->saveColumnOrder(ordered);
    } catch (const std::exception& error) {
        showErrorToast(QStringLiteral("Couldn't reorder columns: "), error);
        return;
    }

    // Must run while m_columns still holds the old positions. Swapping two neighbours in a board
    // numbered 0 to 3 queues just those two for sync.
    QList<Column> changed;
    for (const Column& column : std::as_const(ordered)) {
        const qsizetype before = indexOfColumn(m_columns, column.id);
        if (before < 0 || m_columns.at(before).position != column.position)
            changed.append(column);
    }
    // The flag holds its new value just while columnsChanged is emitted, for slots that run during
    // the signal, and then returns to its earlier one. It is false when motion is reduced.
    const bool springBefore = std::exchange(m_applyingSpringChange, !reducesMotion());
    m_columns = ordered;
    emit columnsChanged();
    m_applyingSpringChange = springBefore;
    for (const Column& column : std::as_const(changed))
        enqueueColumnSync(QStringLiteral("update"), column);
}

} // namespace vantle
