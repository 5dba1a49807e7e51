#pragma once

#include "ColumnDropModel.h"

#include "model/Card.h"
#include "model/Column.h"

#include <QList>
#include <QString>

namespace vantle {

class BoardStore;

// The state and rules of one board column: what its kind allows, title
// editing, the new-card composer, the column menu with its delete
// confirmation, the composer requests and the acceptance celebration. The
// view draws it and forwards input; every change of the board goes to the
// store.
class ColumnModel {
public:
    ColumnModel(BoardStore& store, Column column);

    const Column& column() const { return m_column; }
    // The store's newer copy of the same column (a rename, a move).
    void setColumn(const Column& column) { m_column = column; }
    bool isInbox() const { return m_column.type == ColumnType::identified; }
    bool isDone() const { return m_column.type == ColumnType::done; }

    // What the column's kind allows.
    bool canEditTitle() const { return !isInbox() && !isDone(); }
    bool hasMenuItems() const { return canEditTitle(); }
    bool hasAddButtons() const { return !isInbox(); }
    QString emptyText() const;

    // The store's cards of the column, in order; none without an entry.
    QList<Card> cards() const;
    qsizetype cardCount() const;
    bool showsEmptyState() const { return !m_isAddingCard && cardCount() == 0; }
    bool showsFootButton() const { return !m_isAddingCard && hasAddButtons(); }

    // Title editing. What is typed is kept on disk while it is typed
    // (ComposerDrafts::fields()), so a crash loses at most its last second;
    // the next editing starts from it, selected, and Return lets it go, as
    // does Escape once it was changed: Escape on the kept words as they came
    // back keeps them.
    bool isEditingTitle() const { return m_isEditingTitle; }
    const QString& titleDraft() const { return m_titleDraft; }
    bool titleDraftIsKept() const { return m_titleDraftKept; }
    void setTitleDraft(const QString& draft);
    // Starts from words kept from an editing that never ended, else the
    // current title; nothing for the Inbox and Done.
    void beginTitleEditing();
    // Renames to the trimmed draft unless that is empty, then stops editing.
    void commitTitle();
    void cancelTitleEditing();

    // The composer; its title is kept on disk as the column's is.
    bool isAddingCard() const { return m_isAddingCard; }
    const QString& newCardTitle() const { return m_newCardTitle; }
    // The title is words kept from a composer that never closed, as they
    // came back: the view selects them, so typing replaces them.
    bool newCardTitleIsKept() const { return m_newCardTitleKept; }
    void setNewCardTitle(const QString& title);
    bool canSubmitNewCard() const;
    // Each increase asks the view to scroll the composer into view and focus it.
    int composerFocusRequest() const { return m_composerFocusRequest; }
    // Opens it empty, or with a title kept from a composer that never closed.
    void showComposer();
    // Adds the trimmed title and keeps the composer open for the next card;
    // an empty title closes it.
    void submitNewCard();
    void cancelComposer();

    // The column menu.
    bool canMoveLeft() const;
    bool canMoveRight() const;
    void moveLeft();
    void moveRight();
    // Publishes the store's confirmation request; the column is deleted
    // only when the user confirms.
    void requestDelete();
    static QString deleteConfirmTitle(const QString& columnTitle);

    // The store's composer request: opens the composer when it names this
    // column and clears it. Returns whether it acted. The Inbox takes no
    // cards from its composer, so it leaves such a request alone.
    bool takeComposerRequest();

    // The store's acceptance celebration: true (and one more tick) when it
    // names this column.
    bool takeAcceptCelebration();
    int celebrationTick() const { return m_celebrationTick; }

    ColumnDropModel& drop() { return m_drop; }
    const ColumnDropModel& drop() const { return m_drop; }

private:
    QString titleKey() const { return QStringLiteral("columnTitle:") + m_column.id; }
    QString newCardKey() const { return QStringLiteral("newCard:") + m_column.id; }

    BoardStore& m_store;
    Column m_column;
    bool m_isEditingTitle = false;
    QString m_titleDraft;
    bool m_titleDraftKept = false;
    bool m_isAddingCard = false;
    QString m_newCardTitle;
    bool m_newCardTitleKept = false;
    int m_composerFocusRequest = 0;
    int m_celebrationTick = 0;
    ColumnDropModel m_drop;
};

} // namespace vantle
