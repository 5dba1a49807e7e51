/*
 * Holds the editing state of one board column and passes changes of the board on to the store.
 * Title editing and the new-card composer work alike: opening reads the words kept in
 * ComposerDrafts under a key made from the column's id, typing writes them back, and submitting
 * clears them. A flag tells words that came back untouched from words typed since, and cancelling
 * spares only the untouched ones. Store requests that name this column are answered by the two
 * take methods.
 */
#include "ColumnModel.h"

#include "platform/Text.h"
#include "store/BoardStore.h"
#include "ui/agents/ComposerDrafts.h"

#include <utility>

namespace vantle {

// m_drop gets its id from m_column, not from the moved-from argument. This relies on m_column
// being declared before m_drop, since members are initialized in that order.
ColumnModel::ColumnModel(BoardStore& store, Column column)
    : m_store(store), m_column(std::move(column)), m_drop(store, m_column.id) {}

QString ColumnModel::emptyText() const {
    return isInbox() ? QStringLiteral("Hit \"Get tasks\" to scan meetings") : QStringLiteral("No cards yet");
}

QList<Card> ColumnModel::cards() const { return m_store.cardsByColumn().value(m_column.id); }

qsizetype ColumnModel::cardCount() const {
    // Finds the entry in place, so counting copies no list.
    const auto it = m_store.cardsByColumn().constFind(m_column.id);
    return it == m_store.cardsByColumn().constEnd() ? 0 : it->size();
}

void ColumnModel::beginTitleEditing() {
    if (!canEditTitle())
        return;
    const QString kept = ComposerDrafts::fields().draft(titleKey());
    m_titleDraft = kept.isEmpty() ? m_column.title : kept;
    m_titleDraftKept = !kept.isEmpty();
    m_isEditingTitle = true;
}

void ColumnModel::setTitleDraft(const QString& draft) {
    m_titleDraft = draft;
    m_titleDraftKept = false;
    // The title as it stands needs no keeping.
    if (m_isEditingTitle)
        ComposerDrafts::fields().setDraft(titleKey(), draft == m_column.title ? QString() : draft);
}

void ColumnModel::commitTitle() {
    // A blank draft renames nothing, but still ends the editing and drops the kept words.
    const QString title = text::trimmedWhitespace(m_titleDraft);
    if (!title.isEmpty())
        m_store.renameColumn(m_column.id, title);
    m_isEditingTitle = false;
    m_titleDraftKept = false;
    ComposerDrafts::fields().setDraft(titleKey(), {});
}

void ColumnModel::cancelTitleEditing() {
    m_isEditingTitle = false;
    // The flag is read and lowered in one step. When it was down, the draft was typed or was just
    // the current title, and nothing stays kept.
    if (!std::exchange(m_titleDraftKept, false))
        ComposerDrafts::fields().setDraft(titleKey(), {});
}

bool ColumnModel::canSubmitNewCard() const { return !text::trimmedWhitespace(m_newCardTitle).isEmpty(); }

void ColumnModel::setNewCardTitle(const QString& title) {
    m_newCardTitle = title;
    m_newCardTitleKept = false;
    ComposerDrafts::fields().setDraft(newCardKey(), title);
}

void ColumnModel::showComposer() {
    // Opened again while open, it starts empty.
    if (m_isAddingCard) {
        setNewCardTitle({});
    } else {
        m_newCardTitle = ComposerDrafts::fields().draft(newCardKey());
        m_newCardTitleKept = !m_newCardTitle.isEmpty();
    }
    m_isAddingCard = true;
    // A counter and not a flag, so that opening an already open composer still asks for the focus.
    ++m_composerFocusRequest;
}

void ColumnModel::submitNewCard() {
    const QString title = text::trimmedWhitespace(m_newCardTitle);
    if (title.isEmpty()) {
        cancelComposer();
        return;
    }
    m_store.addCard(title, m_column.id, CardSource::manual);
    m_newCardTitle.clear();
    m_newCardTitleKept = false;
    ComposerDrafts::fields().setDraft(newCardKey(), {});
    ++m_composerFocusRequest;
}

void ColumnModel::cancelComposer() {
    m_isAddingCard = false;
    m_newCardTitle.clear();
    // Words kept from before, closed as they came back, stay kept.
    if (!std::exchange(m_newCardTitleKept, false))
        ComposerDrafts::fields().setDraft(newCardKey(), {});
}

bool ColumnModel::canMoveLeft() const { return m_store.canMoveColumn(m_column.id, -1); }
bool ColumnModel::canMoveRight() const { return m_store.canMoveColumn(m_column.id, 1); }
void ColumnModel::moveLeft() { m_store.moveColumn(m_column.id, -1); }
void ColumnModel::moveRight() { m_store.moveColumn(m_column.id, 1); }

QString ColumnModel::deleteConfirmTitle(const QString& columnTitle) {
    return QStringLiteral("Delete \u201C") + columnTitle + QStringLiteral("\u201D?");
}

void ColumnModel::requestDelete() {
    if (!hasMenuItems())
        return;
    ConfirmRequest request;
    request.title = deleteConfirmTitle(m_column.title);
    request.message = QStringLiteral("Cards in this column will move to Inbox.");
    request.confirmLabel = QStringLiteral("Delete");
    request.isDestructive = true;
    // The store outlives its board screens.
    BoardStore* store = &m_store;
    // The id is copied and `this` is not captured, so the action still works when the confirmation
    // is answered after this model is gone.
    request.action = [store, id = m_column.id] { store->deleteColumn(id); };
    m_store.setConfirmRequest(std::move(request));
}

bool ColumnModel::takeComposerRequest() {
    // The Inbox too: a card added there is refused by the store, but the
    // request is answered rather than left pending forever.
    if (m_store.pendingComposerColumnId() != m_column.id)
        return false;
    showComposer();
    m_store.setPendingComposerColumnId(std::nullopt);
    return true;
}

bool ColumnModel::takeAcceptCelebration() {
    const auto& celebration = m_store.acceptCelebration();
    if (!celebration || celebration->columnId != m_column.id)
        return false;
    // The celebration is left in the store, unlike the composer request, which is cleared once
    // answered.
    ++m_celebrationTick;
    return true;
}

} // namespace vantle
