#pragma once

#include "model/Card.h"
#include "model/CardEvent.h"

#include <QObject>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class EditorScheduler;

// The rules of the card inspector, without widgets: the edit copies of one
// card, when they are written back, what the keys do, the delete question.
//
// A save writes only the fields edited here since their last save, onto the
// card as the store holds it, so a change an agent or a meeting import made
// to another field stays; with nothing edited a save writes nothing. A change
// made elsewhere to a text field that has the focus, has edits waiting or
// already offers a change never replaces the user's text: the newest such
// value is offered until the user picks one of the two, and no save writes
// the field meanwhile. Leaving the card undecided (closing, another card,
// quitting) keeps both: the user's text in the card, the other one in a
// note named after the card beside the other kept copies, and a toast (or,
// leaving as the program ends, the next start) says where. Words typed
// into a card that is deleted elsewhere (an agent's tool) are kept in one
// note, "<title> (unsaved).md" in the notes folder, which the words typed
// on after it went also reach, and a toast says where; a card the user
// deletes here takes what waited with it. The text of a field whose
// outside change waits for the user's choice is stored nowhere else until
// then (also when it was saved before the other text came), so it is kept
// on disk meanwhile (ComposerDrafts::fields()); after a crash the card's
// inspector offers the stored text against it again.
class CardInspectorModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 500;
    // Steady typing never keeps the words from the store longer than this.
    static constexpr int kSaveCapMs = 3000;

    // What a key did.
    enum class KeyResult { ignored, handled };

    CardInspectorModel(BoardStore& store, const Card& card, EditorScheduler& scheduler,
                       std::function<void()> onClose, QObject* parent = nullptr);
    // Leaves the card: what is still waiting is written (see leaveCard).
    ~CardInspectorModel() override;

    const Card& card() const { return m_card; }
    // A newer value of the card. Another card: what waits is saved to the
    // old one first, then the copies are filled from the new one. The same
    // card: copies the user has not edited follow the new value.
    void setCard(const Card& card);

    const QString& title() const { return m_title; }
    const QString& description() const { return m_description; }
    const QString& context() const { return m_context; }
    const QList<Tag>& tags() const { return m_tags; }
    const std::optional<QString>& dueDate() const { return m_dueDate; }

    // Typing: saved 0.5 s after the last change, and at least every 3 s
    // while the typing goes on.
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    // Return in the title, the description losing focus, the inspector
    // going away: saved at once.
    void submitTitle();
    void descriptionFocusLost();
    // The header's due-date pick and tag change: saved at once.
    void pickDueDate(const std::optional<QString>& dueDate);
    void setTags(const QList<Tag>& tags);

    void scheduleSave();
    void saveNow();
    // How leaving the card tells where a replaced text went: a toast, or,
    // as the program ends and no window shows one, the next start.
    enum class Telling { toast, nextStart };
    // Leaving the card (closing, another card, quit): what waits is
    // written; an offer still up counts as "Keep mine", the other text
    // being kept in a note first (see replacedcardtext). When that note
    // cannot be written, neither text is written over: the user's words
    // stay kept for the card, whose inspector offers the choice again.
    void leaveCard(Telling telling = Telling::toast);
    bool hasPendingSave() const { return m_pendingSave != 0 || m_pendingCap != 0; }
    bool hasUnsavedEdits() const { return m_dirty != 0; }

    enum class TextField { title, description };
    // The field has the keyboard focus: it is being edited, whether or not
    // what was typed is saved yet.
    void setFieldFocused(TextField field, bool focused);
    // The newest stored text that changed elsewhere while this field was
    // being edited; none when there is no such change to decide on.
    const std::optional<QString>& outsideChange(TextField field) const;
    // "Keep mine": the user's text is written over the other one.
    void keepMine(TextField field);
    // "Show theirs": the offer is settled; the view then types the other
    // text in, so it can be undone.
    void settleOutsideChange(TextField field);

    // Escape and the arrow keys. `textFocused`: a text field of the
    // inspector has focus (the arrows then move the caret).
    KeyResult handleKey(int key, bool textFocused);
    // Ctrl+Backspace and the header's "Delete card": the store's
    // confirmation, whose action deletes the card and closes the inspector.
    void requestDelete();
    // Ctrl+D: the due-date button opens its calendar.
    void requestDueDatePicker() { emit dueDatePickerRequested(); }
    void close();
    // Where the keyboard goes once the inspector has closed: handed the
    // card's id, or after a delete the id of the card that took its place
    // in the column (empty when none did), with the card's column either
    // way. Called after the close callback.
    void setFocusReturn(std::function<void(const QString& cardId, const QString& columnId)> focusReturn) {
        m_focusReturn = std::move(focusReturn);
    }
    // The card after this one in its column, else the one before.
    static std::optional<QString> neighbourOf(const BoardStore& store, const QString& cardId);

    // The card's history as the store holds it.
    QList<CardEvent> activity() const;
    // No feed for an empty history or one creation without detail.
    static bool showsActivity(const QList<CardEvent>& events);

    // The title as saved: blanks and tabs trimmed (line breaks kept); the
    // inspector's card title when nothing is left.
    QString savedTitle() const;

    // The card was deleted elsewhere (an agent's tool) while shown here.
    bool isRemovedElsewhere() const { return m_removedElsewhere; }
    // The note that keeps what was typed into the card since, if any: one
    // for the card, rewritten with every word typed on.
    const std::optional<QString>& keptCopyPath() const { return m_keptCopyPath; }
    // A text field has the focus, or holds words: the person is typing here,
    // so the card going elsewhere does not take the inspector from them.
    bool isBeingEdited() const;

signals:
    // The copies were filled anew (another card, or changes made elsewhere).
    void copiesChanged();
    // Both text fields lose focus (Escape, another card).
    void blurRequested();
    // Return ended the title's editing: the keys stay in the inspector,
    // never handed on to a button.
    void titleSubmitted();
    void titleFocusRequested();
    void dueDatePickerRequested();
    void outsideChangesChanged();
    void removedElsewhereChanged();

private:
    enum Field : unsigned { titleField = 1, descriptionField = 2, tagsField = 4, dueDateField = 8 };
    void loadFromCard();
    // The fields whose outside change waits for the user's choice.
    unsigned heldFields() const;
    // Writes the edited fields. A text stored elsewhere since the copy last
    // agreed with the store, which the board may not show yet, is offered.
    void save();
    void writeEdits();
    // The held fields' other texts kept in a note, then the user's written
    // over them; told as `telling` says.
    void keepBothAndLeave(Telling telling);
    // The copies of `fields` written onto `card`.
    void applyEdits(Card& card, unsigned fields) const;
    // The stored text of a field changed: follow it, or hold it as an
    // outside change while the field is being edited. True when the copy
    // changed.
    bool takeStored(Field field, QString& copy, const QString& saved, QString& base,
                    std::optional<QString>& outside, const QString& stored);
    void markEdited(Field field);
    void cancelPendingSave();
    // The board no longer shows the card: checked once the change in hand
    // is done (a move takes a card off one column before it shows in the
    // other).
    void boardChanged();
    // The card went without the user deleting it here: words typed into it
    // that its row no longer holds, or that are still being typed, go into
    // a note the toast names.
    void keepWordsOfRemovedCard();
    void pendingTitleFocusChanged();
    // The words of the fields held for a choice, on disk; the others' go.
    void keepHeldWords();
    // Words kept on disk for this card by an inspector that did not live to
    // see the choice made: the user's text again, the stored one offered.
    void restoreHeldWords();

    BoardStore& m_store;
    EditorScheduler& m_scheduler;
    std::function<void()> m_onClose;
    std::function<void(const QString&, const QString&)> m_focusReturn;
    Card m_card;
    QString m_title;
    QString m_description;
    QString m_context;
    QList<Tag> m_tags;
    std::optional<QString> m_dueDate;
    // The stored texts the copies last agreed with.
    QString m_baseTitle;
    QString m_baseDescription;
    std::optional<QString> m_outsideTitle;
    std::optional<QString> m_outsideDescription;
    unsigned m_dirty = 0;
    unsigned m_focused = 0;
    // The user typed into the title or the description of this card.
    bool m_typed = false;
    bool m_deletedHere = false;
    bool m_removedElsewhere = false;
    std::optional<QString> m_keptCopyPath;
    bool m_goneCheckPosted = false;
    quint64 m_pendingSave = 0;
    // The latest a save of typed words waits, however steady the typing.
    quint64 m_pendingCap = 0;
};

} // namespace vantle
