/*
 * Keeps the typed title and its saved draft in step while the form is open, and drops or keeps the
 * draft when it closes.
 */
#include "AddColumnModel.h"

#include "ui/agents/ComposerDrafts.h"

#include "platform/Text.h"

#include <utility>

namespace vantle {

bool AddColumnModel::canCommit() const { return !text::trimmedWhitespace(m_title).isEmpty(); }

std::optional<QString> AddColumnModel::commit() {
    const QString title = text::trimmedWhitespace(m_title);
    if (title.isEmpty())
        return std::nullopt;
    // cancel() deletes the draft only when this is false; otherwise a kept title added unchanged
    // would come back in the next form.
    m_kept = false;
    cancel();
    return title;
}

namespace {
const QString kDraftKey = QStringLiteral("newColumn");
} // namespace

void AddColumnModel::begin() {
    // A second begin leaves the typed title alone.
    if (!m_isAdding) {
        m_title = ComposerDrafts::fields().draft(kDraftKey);
        m_kept = !m_title.isEmpty();
    }
    m_isAdding = true;
}

void AddColumnModel::setTitle(const QString& title) {
    m_title = title;
    m_kept = false;
    ComposerDrafts::fields().setDraft(kDraftKey, title);
}

void AddColumnModel::cancel() {
    m_title.clear();
    m_isAdding = false;
    if (!std::exchange(m_kept, false))
        ComposerDrafts::fields().setDraft(kDraftKey, {});
}

} // namespace vantle
