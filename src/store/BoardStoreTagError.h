#pragma once

#include "BoardStore.h"

#include "model/Tag.h"
#include "platform/Error.h"

namespace vantle {

// The error of the board store's tag operations.
class BoardStore::TagError : public Error {
public:
    enum class Kind { nameConflict, emptyName, tagNotFound };

    // Another tag already has the requested name.
    static TagError nameConflict(Tag existingTag);
    static TagError emptyName();
    static TagError tagNotFound();

    Kind kind() const { return m_kind; }
    // The tag that has the name; set for nameConflict only.
    const Tag& existingTag() const { return m_existingTag; }

    friend bool operator==(const TagError& a, const TagError& b) {
        return a.m_kind == b.m_kind && a.m_existingTag == b.m_existingTag;
    }

private:
    TagError(Kind kind, QString description, Tag existingTag = {});

    Kind m_kind;
    Tag m_existingTag;
};

} // namespace vantle
