/*
 * Builds the errors of the tag operations through named factories, each pairing a kind with its
 * message. Only the name conflict passes a tag along; the others leave it default-constructed.
 */
#include "BoardStoreTagError.h"

namespace vantle {

BoardStore::TagError::TagError(Kind kind, QString description, Tag existingTag)
    : Error(std::move(description)), m_kind(kind), m_existingTag(std::move(existingTag)) {}

BoardStore::TagError BoardStore::TagError::nameConflict(Tag existingTag) {
    // Built before existingTag is moved away, because the text needs its name.
    QString description = QStringLiteral("A tag named \u201c%1\u201d already exists.").arg(existingTag.name);
    return TagError(Kind::nameConflict, std::move(description), std::move(existingTag));
}

BoardStore::TagError BoardStore::TagError::emptyName() {
    return TagError(Kind::emptyName, QStringLiteral("A tag needs a name."));
}

BoardStore::TagError BoardStore::TagError::tagNotFound() {
    return TagError(Kind::tagNotFound, QStringLiteral("The tag no longer exists."));
}

} // namespace vantle
