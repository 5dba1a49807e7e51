/*
 * Holds the state and rules of the tag picker without any widget: the view reads the accessors and
 * redraws on changed(). Creating, renaming, recolouring and deleting go through the store, then
 * reloadTags() refreshes the list and notifyChange() tells the host. The query and a rename in
 * progress are mirrored into ComposerDrafts, the query under the host's key and the rename under a
 * key made from the tag's id. The focused row is an index into filteredTags(), not into the full
 * list, so it has to be cleared or checked when the filter or the tags change.
 */
#include "TagPickerModel.h"

#include "ui/agents/ComposerDrafts.h"

#include "model/TagName.h"
#include "model/TagPalette.h"
#include "platform/Defaults.h"
#include "platform/Text.h"
#include "store/BoardStore.h"
#include "store/BoardStoreTagError.h"

#include <QRegularExpression>

#include <utility>

namespace vantle {

TagPickerModel::TagPickerModel(BoardStore& store, Defaults& defaults, Host host, QObject* parent)
    : QObject(parent), m_store(store), m_defaults(defaults), m_host(std::move(host)) {
    if (!m_host.queryDraftKey.isEmpty())
        m_query = ComposerDrafts::fields().draft(m_host.queryDraftKey);
    // True only for text restored here; the first edit in setQuery() turns it off.
    m_queryKept = !m_query.isEmpty();
}

void TagPickerModel::keepQuery() {
    if (!m_host.queryDraftKey.isEmpty())
        ComposerDrafts::fields().setDraft(m_host.queryDraftKey, m_query);
}

void TagPickerModel::setSelectedTagIds(const QSet<QString>& ids) {
    if (ids == m_selected)
        return;
    m_selected = ids;
    emit changed();
}

void TagPickerModel::reloadTags() {
    // A failed read ends as an empty list, which also gives a count of 0 below and so hides the
    // notice.
    try {
        m_allTags = m_store.allTags();
    } catch (const std::exception&) {
        m_allTags.clear();
    }
    m_showHexNotice =
        colorOnlyTagCount() >= 1 && !m_defaults.boolValue(QLatin1String(kHexNoticeDismissedKey)).value_or(false);
    // A list that shrank may leave the chosen row behind.
    if (m_focusedIndex && *m_focusedIndex >= filteredTags().size())
        setFocusedIndex(std::nullopt);
    emit changed();
}

void TagPickerModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    m_queryKept = false;
    keepQuery();
    // Under another filter the same index would point at a different tag.
    setFocusedIndex(std::nullopt);
    emit changed();
}

QList<Tag> TagPickerModel::filteredTags() const {
    const QString q = m_query.toLower();
    if (q.isEmpty())
        return m_allTags;
    QList<Tag> shown;
    for (const Tag& tag : m_allTags) {
        if (tag.name.toLower().contains(q))
            shown << tag;
    }
    return shown;
}

bool TagPickerModel::shouldOfferCreate() const {
    const QString t = m_query.trimmed();
    // Grapheme clusters are counted, not code units, so a single emoji made of several code points
    // is still one character and too short.
    if (text::graphemeCount(t) < kMinimumCreateLength)
        return false;
    const QString lowered = t.toLower();
    // Only an equal name, case aside, blocks the offer: with a tag "Work", typing "work" offers
    // nothing, while "wor" still offers to create.
    for (const Tag& tag : filteredTags()) {
        if (tag.name.toLower() == lowered)
            return false;
    }
    return true;
}

QString TagPickerModel::createButtonText() const {
    return QStringLiteral("Create \"") + m_query + QStringLiteral("\"");
}

bool TagPickerModel::isColorOnlyName(const QString& name) {
    // Six hex digits are required: "#1a2B3c" matches, "#fff" does not.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return pattern.match(name).hasMatch();
}

int TagPickerModel::colorOnlyTagCount() const {
    int count = 0;
    for (const Tag& tag : m_allTags)
        count += isColorOnlyName(tag.name) ? 1 : 0;
    return count;
}

QString TagPickerModel::hexNoticeText() const {
    return QStringLiteral("You have ") + QString::number(colorOnlyTagCount()) +
           QStringLiteral(" color-only tags from the old system.");
}

void TagPickerModel::setFocusedIndex(std::optional<int> index) {
    // The index is stored before the signals go out, so a listener that sets the same row again
    // stops here instead of looping.
    if (index == m_focusedIndex)
        return;
    m_focusedIndex = index;
    emit focusedIndexChanged(index);
    emit changed();
}

void TagPickerModel::moveDown() {
    // No row counts as -1, so the first press lands on row 0; with three rows, a press on row 2
    // stays at min(3, 2) = 2.
    const int next = m_focusedIndex.value_or(-1) + 1;
    const int last = std::max(int(filteredTags().size()) - 1, 0);
    setFocusedIndex(std::min(next, last));
}

void TagPickerModel::moveUp() {
    if (!m_focusedIndex)
        return;
    // Going up from row 0 leaves no row chosen.
    setFocusedIndex(*m_focusedIndex == 0 ? std::nullopt : std::optional<int>(*m_focusedIndex - 1));
}

void TagPickerModel::notifyChange() const {
    if (m_host.onChange)
        m_host.onChange();
}

void TagPickerModel::report(const Tag& tag) {
    if (m_host.onToggleTag)
        m_host.onToggleTag(tag);
}

void TagPickerModel::choose(const Tag& tag) {
    // The host takes the tag first, then is told to re-read; the other way round it would read its
    // tags before the change.
    report(tag);
    notifyChange();
}

void TagPickerModel::submit() {
    // Return tries three things in order: the row chosen by keys, the first match of a non-empty
    // query, then a new tag. With a tag "Work", typing "wo" and Return therefore chooses "Work"
    // and does not create "wo".
    const QList<Tag> shown = filteredTags();
    if (m_focusedIndex && *m_focusedIndex < shown.size()) {
        choose(shown.at(*m_focusedIndex));
        return;
    }
    if (!m_query.isEmpty() && !shown.isEmpty()) {
        choose(shown.first());
        return;
    }
    const std::optional<QString> name = normalizedTagName(m_query);
    if (!name)
        return;
    createTag(*name, tagPaletteColor(*name));
}

void TagPickerModel::escape() {
    // Cleared first, so that keepQuery() below writes an empty draft over the typed one. For
    // restored, unedited text that write is skipped and the draft survives.
    m_query.clear();
    // The kept text, closed as it came back, stays kept.
    if (!std::exchange(m_queryKept, false))
        keepQuery();
    if (m_host.onDismiss)
        m_host.onDismiss();
}

void TagPickerModel::beginCreateWithColor() {
    if (const std::optional<QString> name = normalizedTagName(m_query))
        m_pendingCreateName = *name;
    emit changed();
}

void TagPickerModel::createPendingWithColor(const QString& color) {
    if (m_pendingCreateName)
        createTag(*m_pendingCreateName, color);
}

void TagPickerModel::createTag(const QString& name, const QString& color) {
    const std::optional<QString> normalized = normalizedTagName(name);
    if (!normalized)
        return;
    // Asked before the store is touched, so a refusal creates nothing.
    if (m_host.acceptsNewTag && !m_host.acceptsNewTag())
        return; // the query stays; the host said why
    Tag tag;
    try {
        tag = m_store.findOrCreateTag(*normalized, color);
    } catch (const std::exception&) {
        return; // the query stays, so the user can try again
    }
    // The tag exists from here on, so the query, its draft and the pending name can go. The list
    // is reloaded before notifyChange(), so a host that looks at it from the callback finds the
    // new tag.
    report(tag);
    m_query.clear();
    m_queryKept = false;
    keepQuery();
    m_pendingCreateName.reset();
    setFocusedIndex(std::nullopt);
    reloadTags();
    notifyChange();
}

namespace {
QString renameKey(const QString& tagId) { return QStringLiteral("tagName:") + tagId; }
} // namespace

void TagPickerModel::beginRename(const Tag& tag) {
    m_renaming = tag;
    const QString kept = ComposerDrafts::fields().draft(renameKey(tag.id));
    m_renameDraft = kept.isEmpty() ? tag.name : kept;
    emit changed();
}

void TagPickerModel::setRenameDraft(const QString& text) {
    m_renameDraft = text;
    // Text equal to the current name is stored as an empty draft, which beginRename() reads as
    // nothing kept.
    if (m_renaming)
        ComposerDrafts::fields().setDraft(renameKey(m_renaming->id), text == m_renaming->name ? QString() : text);
}

void TagPickerModel::cancelRename() {
    if (m_renaming)
        ComposerDrafts::fields().setDraft(renameKey(m_renaming->id), {});
    m_renaming.reset();
    emit changed();
}

void TagPickerModel::commitRename() {
    if (!m_renaming)
        return;
    // Copied before the reset, because the id and old name are still needed below. The draft on
    // disk is dropped whatever the outcome; m_renameDraft stays in memory for the next step.
    const Tag tag = *m_renaming;
    m_renaming.reset();
    ComposerDrafts::fields().setDraft(renameKey(tag.id), {});
    const std::optional<QString> name = normalizedTagName(m_renameDraft);
    // A change of case alone counts as no change: "work" to "Work" ends the rename without calling
    // the store.
    if (!name || name->toLower() == tag.name.toLower()) {
        emit changed();
        return;
    }
    try {
        m_store.renameTag(tag.id, *name);
    } catch (const BoardStore::TagError& error) {
        // Only a name conflict goes on to the merge question; other tag errors end the rename with
        // the old name in place.
        if (error.kind() != BoardStore::TagError::Kind::nameConflict) {
            emit changed();
            return;
        }
        const Tag existing = error.existingTag();
        emit changed();
        if (m_host.onDismiss)
            m_host.onDismiss();
        ConfirmRequest request;
        request.title = QStringLiteral("A tag named \u2018") + existing.name + QStringLiteral("\u2019 already exists");
        request.message = QStringLiteral("Merging will reassign every card using \u2018") + tag.name +
                          QStringLiteral("\u2019 to \u2018") + existing.name + QStringLiteral("\u2019, then delete \u2018") +
                          tag.name + QStringLiteral("\u2019.");
        request.confirmLabel = QStringLiteral("Merge");
        request.isDestructive = false;
        // The popover may be gone by the time the user confirms.
        request.action = [store = &m_store, from = tag.id, into = existing.id, onChange = m_host.onChange] {
            // The action captures the store pointer, two ids and a copy of the callback, but not
            // this model, so it can run after the picker is gone. The store must still exist then.
            store->mergeTags(from, into);
            if (onChange)
                onChange();
        };
        m_store.setConfirmRequest(std::move(request));
        return;
    } catch (const std::exception&) {
        emit changed();
        return;
    }
    reloadTags();
    notifyChange();
}

void TagPickerModel::beginRecolor(const Tag& tag) {
    m_recoloring = tag;
    emit changed();
}

void TagPickerModel::applyColor(const QString& color) {
    if (!m_recoloring)
        return;
    const Tag tag = *m_recoloring;
    // The colour is changed through renameTag(), which takes a name as well, so the tag's own name
    // is passed along.
    if (const std::optional<QString> name = normalizedTagName(tag.name)) {
        try {
            m_store.renameTag(tag.id, *name, color);
        } catch (const std::exception&) {
            // The row goes back to normal; the colour stays as it was.
        }
    }
    m_recoloring.reset();
    reloadTags();
    notifyChange();
}

void TagPickerModel::deleteTag(const Tag& tag) {
    m_store.deleteTag(tag.id);
    // A row mode left on the deleted tag would let a later commit act on an id that was just
    // deleted.
    if (m_renaming && m_renaming->id == tag.id)
        m_renaming.reset();
    if (m_recoloring && m_recoloring->id == tag.id)
        m_recoloring.reset();
    reloadTags();
    notifyChange();
}

void TagPickerModel::dismissHexNotice() {
    // reloadTags() reads this same key; with the flag below alone, the notice would come back at
    // the next reload.
    m_defaults.setBool(QLatin1String(kHexNoticeDismissedKey), true);
    m_showHexNotice = false;
    emit changed();
}

} // namespace vantle
