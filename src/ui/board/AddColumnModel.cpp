#include "AddColumnModel.h"

#include "platform/Text.h"

namespace vantle {

bool AddColumnModel::canCommit() const { return !text::trimmedWhitespace(m_title).isEmpty(); }

std::optional<QString> AddColumnModel::commit() {
    const QString title = text::trimmedWhitespace(m_title);
    if (title.isEmpty())
        return std::nullopt;
    cancel();
    return title;
}

void AddColumnModel::cancel() {
    m_title.clear();
    m_isAdding = false;
}

} // namespace vantle
