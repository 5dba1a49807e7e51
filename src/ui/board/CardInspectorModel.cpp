#include "CardInspectorModel.h"

#include "platform/Defaults.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"
#include "store/BoardStore.h"
#include "store/DeletedCardNews.h"
#include "store/DeletedCardWords.h"
#include "store/ErrorText.h"
#include "store/ReplacedCardText.h"
#include "ui/agents/ComposerDrafts.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/KeptEditsNotice.h"

namespace vantle {

namespace {
QString heldTitleKey(const QString& cardId) { return QStringLiteral("cardTitle:") + cardId; }
QString heldDescriptionKey(const QString& cardId) { return QStringLiteral("cardDescription:") + cardId; }
} // namespace

CardInspectorModel::CardInspectorModel(BoardStore& store, const Card& card, EditorScheduler& scheduler,
                                       std::function<void()> onClose, QObject* parent)
    : QObject(parent), m_store(store), m_scheduler(scheduler), m_onClose(std::move(onClose)), m_card(card) {
    loadFromCard();
    connect(&m_store, &BoardStore::pendingTitleFocusCardIdChanged, this,
            &CardInspectorModel::pendingTitleFocusChanged);
    // Another card is chosen: what was typed here is written before anything
    // else happens to this inspector.
    connect(&m_store, &BoardStore::selectedCardIdChanged, this, [this] {
        if (m_store.selectedCardId() != m_card.id)
            leaveCard();
    });
    // Deleted by the user: what waited goes with the card.
    connect(&m_store, &BoardStore::cardDeleted, this, [this](const QString& id) {
        if (id != m_card.id)
            return;
        m_deletedHere = true;
        cancelPendingSave();
        m_dirty = 0;
    });
    connect(&m_store, &BoardStore::cardsByColumnChanged, this, &CardInspectorModel::boardChanged);
}

void CardInspectorModel::boardChanged() {
    if (m_goneCheckPosted || m_deletedHere || m_store.findCard(m_card.id))
        return;
    m_goneCheckPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_goneCheckPosted = false;
            if (!m_store.findCard(m_card.id))
                keepWordsOfRemovedCard();
        },
        Qt::QueuedConnection);
}

void CardInspectorModel::keepWordsOfRemovedCard() {
    constexpr unsigned text = titleField | descriptionField;
    const bool words = (m_dirty & text) || (m_typed && (m_focused & text));
    cancelPendingSave();
    m_dirty = 0;
    m_typed = false;
    keepHeldWords(); // gone with the card, or kept in the note below
    if (m_deletedHere)
        return;
    const bool wasGone = std::exchange(m_removedElsewhere, true);
    if (!wasGone)
        emit removedElsewhereChanged();
    if (!words)
        return;
    const QString note = deletedcardwords::noteOf(savedTitle(), m_description);
    if (m_keptCopyPath) {
        try {
            // Typed on after the card went: the one copy holds every word.
            SafeFileWriter::replace(*m_keptCopyPath, note.toUtf8(), 0644);
        } catch (const std::exception& error) {
            DeletedCardNews news;
            news.cardId = m_card.id;
            news.subject = QStringLiteral("This card");
            news.elsewhere = true;
            news.lost << DeletedCardNews::Lost{QStringLiteral("What you typed"), describe(error)};
            DeletedCardNews::tell(m_store, news);
        }
        return;
    }
    m_keptCopyPath = deletedcardwords::keep(m_store, m_card.id, savedTitle(), note,
                                            QStringLiteral("This card"), QStringLiteral("What you typed"));
    if (m_keptCopyPath)
        emit removedElsewhereChanged();
}

bool CardInspectorModel::isBeingEdited() const {
    constexpr unsigned text = titleField | descriptionField;
    return (m_focused & text) || (m_dirty & text) || m_keptCopyPath;
}

CardInspectorModel::~CardInspectorModel() { leaveCard(); }

void CardInspectorModel::leaveCard(Telling telling) {
    // What waits is written; a text stored elsewhere just now, not on the
    // board yet, is met by that save and offered like the others, so that
    // it is kept too.
    save();
    if (heldFields() && !m_deletedHere && !m_removedElsewhere)
        keepBothAndLeave(telling);
}

void CardInspectorModel::keepBothAndLeave(Telling telling) {
    // Still undecided: the user's text goes into the card, as leaving a
    // field commits it, and the other text into a note first, so that
    // nobody's words go unseen.
    using replacedcardtext::Replaced;
    const QString title = savedTitle();
    QList<Replaced> replaced;
    QString path;
    // A save that meets a text stored in the moment since offers it again;
    // it joins the note before anything is written over it.
    for (int round = 0; round < 3 && heldFields(); ++round) {
        if (m_outsideTitle)
            replaced.append({QStringLiteral("title"), *m_outsideTitle});
        if (m_outsideDescription)
            replaced.append({QStringLiteral("description"), *m_outsideDescription});
        try {
            if (path.isEmpty())
                path = replacedcardtext::keep(m_store.folderManager(), title, replaced);
            else
                SafeFileWriter::replace(path, replacedcardtext::noteOf(title, replaced).toUtf8(), 0644);
        } catch (const std::exception& error) {
            // Neither text is written over: the user's words stay kept for
            // the card, whose inspector offers the choice again.
            keepHeldWords();
            if (telling == Telling::toast)
                m_store.showToast(QStringLiteral("Your %1 waits in the card beside the change made elsewhere, "
                                                 "which could not be kept in a note: ")
                                          .arg(replacedcardtext::fieldsOf(replaced)) +
                                      describe(error),
                                  ToastMessage::ToastType::error);
            return;
        }
        m_dirty |= heldFields();
        m_outsideTitle.reset();
        m_outsideDescription.reset();
        emit outsideChangesChanged();
        save();
    }
    if (path.isEmpty())
        return;
    const QString fields = replacedcardtext::fieldsOf(replaced);
    const bool both = fields.contains(QStringLiteral(" and "));
    const QString change = both ? QStringLiteral("changes") : QStringLiteral("change");
    if (telling == Telling::nextStart) {
        KeptEditsNotice::rememberSaying(Defaults::standard(), path,
                                        QStringLiteral("Kept your %1 of \"%2\" as the program quit; the %3 made "
                                                       "elsewhere %4 kept in ")
                                                .arg(fields, title, change,
                                                     both ? QStringLiteral("were") : QStringLiteral("was")) +
                                            path);
        return;
    }
    m_store.showToast(QStringLiteral("Kept your %1; the %2 made elsewhere %3 replaced and kept in ")
                              .arg(fields, change, both ? QStringLiteral("were") : QStringLiteral("was")) +
                          path,
                      ToastMessage::ToastType::info);
}

unsigned CardInspectorModel::heldFields() const {
    return (m_outsideTitle ? unsigned(titleField) : 0u) | (m_outsideDescription ? unsigned(descriptionField) : 0u);
}

void CardInspectorModel::loadFromCard() {
    m_title = m_card.title;
    m_description = m_card.description.value_or(QString());
    m_context = m_card.context.value_or(QString());
    m_tags = m_card.tags;
    m_dueDate = m_card.dueDate;
    m_dirty = 0;
    m_typed = false;
    m_baseTitle = m_title;
    m_baseDescription = m_description;
    const bool hadOutside = m_outsideTitle || m_outsideDescription;
    m_outsideTitle.reset();
    m_outsideDescription.reset();
    restoreHeldWords();
    if (hadOutside || heldFields())
        emit outsideChangesChanged();
}

void CardInspectorModel::restoreHeldWords() {
    ComposerDrafts& drafts = ComposerDrafts::fields();
    auto restore = [&](Field field, const QString& key, QString& copy, std::optional<QString>& outside) {
        const QString kept = drafts.draft(key);
        if (kept.isEmpty())
            return;
        if (kept == copy) {
            drafts.setDraft(key, {}); // the choice was made after all
            return;
        }
        outside = copy;
        copy = kept;
        m_dirty |= field;
        m_typed = true;
    };
    restore(titleField, heldTitleKey(m_card.id), m_title, m_outsideTitle);
    restore(descriptionField, heldDescriptionKey(m_card.id), m_description, m_outsideDescription);
}

void CardInspectorModel::keepHeldWords() {
    // Also words saved before the other text came: the store no longer
    // holds them, the field alone does.
    const unsigned held = m_deletedHere || m_removedElsewhere ? 0u : heldFields();
    ComposerDrafts& drafts = ComposerDrafts::fields();
    drafts.setDraft(heldTitleKey(m_card.id), (held & titleField) ? m_title : QString());
    drafts.setDraft(heldDescriptionKey(m_card.id), (held & descriptionField) ? m_description : QString());
}

bool CardInspectorModel::takeStored(Field field, QString& copy, const QString& saved, QString& base,
                                    std::optional<QString>& outside, const QString& stored) {
    if ((m_dirty & field) || (m_focused & field) || outside) {
        // Being edited: the user's text stays; a stored text that is
        // neither the one they started from nor theirs is offered, the
        // newest one replacing an older offer.
        if (stored != base && stored != saved && stored != outside) {
            outside = stored;
            emit outsideChangesChanged();
        }
        base = stored;
        return false;
    }
    base = stored;
    // What this copy saves as is already stored (a title saved trimmed):
    // the user's text stays as typed.
    if (stored == saved)
        return false;
    copy = stored;
    return true;
}

void CardInspectorModel::setCard(const Card& card) {
    if (card.id != m_card.id) {
        leaveCard();
        m_card = card;
        loadFromCard();
        emit copiesChanged();
        emit blurRequested();
        return;
    }
    m_card = card;
    bool changed = false;
    auto follow = [&](Field field, auto& copy, const auto& value) {
        if (!(m_dirty & field) && copy != value) {
            copy = value;
            changed = true;
        }
    };
    changed = takeStored(titleField, m_title, savedTitle(), m_baseTitle, m_outsideTitle, card.title) || changed;
    changed = takeStored(descriptionField, m_description, m_description, m_baseDescription, m_outsideDescription,
                         card.description.value_or(QString())) ||
              changed;
    keepHeldWords();
    follow(tagsField, m_tags, card.tags);
    follow(dueDateField, m_dueDate, card.dueDate);
    if (m_context != card.context.value_or(QString())) {
        m_context = card.context.value_or(QString());
        changed = true;
    }
    if (changed)
        emit copiesChanged();
}

void CardInspectorModel::markEdited(Field field) { m_dirty |= field; }

void CardInspectorModel::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    m_typed = true;
    markEdited(titleField);
    scheduleSave();
    keepHeldWords();
}

void CardInspectorModel::setDescription(const QString& description) {
    if (description == m_description)
        return;
    m_description = description;
    m_typed = true;
    markEdited(descriptionField);
    scheduleSave();
    keepHeldWords();
}

void CardInspectorModel::submitTitle() {
    emit titleSubmitted();
    saveNow();
}

void CardInspectorModel::descriptionFocusLost() { saveNow(); }

void CardInspectorModel::pickDueDate(const std::optional<QString>& dueDate) {
    m_dueDate = dueDate;
    markEdited(dueDateField);
    saveNow();
}

void CardInspectorModel::setTags(const QList<Tag>& tags) {
    m_tags = tags;
    markEdited(tagsField);
    saveNow();
}

void CardInspectorModel::cancelPendingSave() {
    for (quint64* token : {&m_pendingSave, &m_pendingCap}) {
        if (*token)
            m_scheduler.cancel(*token);
        *token = 0;
    }
}

void CardInspectorModel::scheduleSave() {
    if (m_pendingSave)
        m_scheduler.cancel(m_pendingSave);
    m_pendingSave = m_scheduler.after(kSaveDelayMs, [this] {
        m_pendingSave = 0;
        saveNow();
    });
    // The debounce alone puts the write off for as long as the typing goes
    // on; a crash then would take all of it.
    if (!m_pendingCap) {
        m_pendingCap = m_scheduler.after(kSaveCapMs, [this] {
            m_pendingCap = 0;
            saveNow();
        });
    }
}

QString CardInspectorModel::savedTitle() const {
    const QString title = text::trimmedSpacesAndTabs(m_title);
    return title.isEmpty() ? m_card.title : title;
}

void CardInspectorModel::applyEdits(Card& card, unsigned fields) const {
    if (fields & titleField)
        card.title = savedTitle();
    if (fields & descriptionField)
        card.description = m_description.isEmpty() ? std::nullopt : std::optional<QString>(m_description);
    if (fields & tagsField)
        card.tags = m_tags;
    if (fields & dueDateField)
        card.dueDate = m_dueDate;
}

void CardInspectorModel::saveNow() { save(); }

void CardInspectorModel::save() {
    writeEdits();
    keepHeldWords();
}

void CardInspectorModel::writeEdits() {
    cancelPendingSave();
    if (m_removedElsewhere) {
        keepWordsOfRemovedCard(); // the card's words live in their copy now
        return;
    }
    // A field whose outside change waits for the user's choice is not
    // written: the other text stays stored until they pick.
    const unsigned saving = m_dirty & ~heldFields();
    if (!saving)
        return;
    // The edit lands on the row as it is now: a text another writer stored
    // since the copy last agreed with the store, which the board may not
    // have reloaded yet, is compared there, never silently written over.
    unsigned newerFields = 0;
    QString newerTitle;
    QString newerDescription;
    unsigned writing = 0;
    m_store.updateCard(m_card.id, [&](Card& card) {
        const QString description = card.description.value_or(QString());
        if ((saving & titleField) && card.title != m_baseTitle && card.title != savedTitle()) {
            newerFields |= titleField;
            newerTitle = card.title;
        }
        if ((saving & descriptionField) && description != m_baseDescription && description != m_description) {
            newerFields |= descriptionField;
            newerDescription = description;
        }
        writing = saving & ~newerFields;
        applyEdits(card, writing);
    });
    // A field counts as saved once the store shows its value; after a failed
    // write (the store's toast) the next trigger tries again.
    const auto stored = m_store.findCard(m_card.id);
    if (!stored) {
        keepWordsOfRemovedCard(); // nothing left to write to
        return;
    }
    Card expected = stored->card;
    applyEdits(expected, writing);
    const Card& shown = stored->card;
    if ((writing & titleField) && shown.title == expected.title) {
        m_dirty &= ~unsigned(titleField);
        m_baseTitle = shown.title;
    }
    if ((writing & descriptionField) && shown.description == expected.description) {
        m_dirty &= ~unsigned(descriptionField);
        m_baseDescription = shown.description.value_or(QString());
    }
    if ((writing & tagsField) && shown.tags == expected.tags)
        m_dirty &= ~unsigned(tagsField);
    if ((writing & dueDateField) && shown.dueDate == expected.dueDate)
        m_dirty &= ~unsigned(dueDateField);
    // Offered as if the board had shown it first; the copy stays edited.
    if (newerFields & titleField)
        takeStored(titleField, m_title, savedTitle(), m_baseTitle, m_outsideTitle, newerTitle);
    if (newerFields & descriptionField)
        takeStored(descriptionField, m_description, m_description, m_baseDescription, m_outsideDescription,
                   newerDescription);
}

const std::optional<QString>& CardInspectorModel::outsideChange(TextField field) const {
    return field == TextField::title ? m_outsideTitle : m_outsideDescription;
}

void CardInspectorModel::settleOutsideChange(TextField field) {
    std::optional<QString>& outside = field == TextField::title ? m_outsideTitle : m_outsideDescription;
    if (!outside)
        return;
    outside.reset();
    emit outsideChangesChanged();
}

void CardInspectorModel::keepMine(TextField field) {
    if (!outsideChange(field))
        return;
    settleOutsideChange(field);
    markEdited(field == TextField::title ? titleField : descriptionField);
    saveNow();
}

void CardInspectorModel::setFieldFocused(TextField field, bool focused) {
    const unsigned bit = field == TextField::title ? titleField : descriptionField;
    if (focused)
        m_focused |= bit;
    else
        m_focused &= ~bit;
}

CardInspectorModel::KeyResult CardInspectorModel::handleKey(int key, bool textFocused) {
    switch (key) {
    case Qt::Key_Escape:
        if (textFocused)
            emit blurRequested();
        else
            close();
        return KeyResult::handled;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (textFocused)
            return KeyResult::ignored;
        if (key == Qt::Key_Up)
            m_store.selectPreviousCard();
        else if (key == Qt::Key_Down)
            m_store.selectNextCard();
        else
            m_store.selectCardInAdjacentColumn(key == Qt::Key_Right);
        return KeyResult::handled;
    default:
        return KeyResult::ignored;
    }
}

void CardInspectorModel::requestDelete() {
    ConfirmRequest request;
    request.title = QStringLiteral("Delete this card?");
    request.confirmLabel = QStringLiteral("Delete");
    request.isDestructive = true;
    request.action = [store = &m_store, id = m_card.id, onClose = m_onClose, focusReturn = m_focusReturn] {
        const std::optional<QString> neighbour = neighbourOf(*store, id);
        const auto found = store->findCard(id);
        const QString columnId = found ? found->columnId : QString();
        store->deleteCard(id);
        if (onClose)
            onClose();
        if (focusReturn)
            focusReturn(store->findCard(id) ? id : neighbour.value_or(QString()), columnId);
    };
    m_store.setConfirmRequest(std::move(request));
}

std::optional<QString> CardInspectorModel::neighbourOf(const BoardStore& store, const QString& cardId) {
    const auto found = store.findCard(cardId);
    if (!found)
        return std::nullopt;
    const QList<Card> cards = store.cardsByColumn().value(found->columnId);
    if (found->index + 1 < cards.size())
        return cards.at(found->index + 1).id;
    if (found->index > 0)
        return cards.at(found->index - 1).id;
    return std::nullopt;
}

void CardInspectorModel::close() {
    if (m_onClose)
        m_onClose();
    if (m_focusReturn) {
        const auto found = m_store.findCard(m_card.id);
        m_focusReturn(m_card.id, found ? found->columnId : m_card.columnId);
    }
}

QList<CardEvent> CardInspectorModel::activity() const {
    return m_store.selectedCardActivityCache().value(m_card.id);
}

bool CardInspectorModel::showsActivity(const QList<CardEvent>& events) {
    if (events.isEmpty())
        return false;
    if (events.size() == 1 && events.first().kind == CardEvent::Kind::created && !events.first().detail)
        return false;
    return true;
}

void CardInspectorModel::pendingTitleFocusChanged() {
    if (m_store.pendingTitleFocusCardId() != m_card.id)
        return;
    emit titleFocusRequested();
    m_store.setPendingTitleFocusCardId(std::nullopt);
}

} // namespace vantle
