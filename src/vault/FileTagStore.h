#pragma once

#include "model/Tag.h"

#include <QList>
#include <QString>

namespace vantle {

// The two file-tag operations of the board database that the bulk tag action
// needs. Each call is one transaction of its own and throws the database
// error unchanged.
class FileTagStore {
public:
    virtual ~FileTagStore() = default;
    // Appends the link after the file's last position; an existing link stays
    // where it is.
    virtual void addFileTag(const QString& fileId, const QString& tagId) = 0;
    // The file's tags in their stored order.
    virtual QList<Tag> fetchTags(const QString& fileId) = 0;
};

} // namespace vantle
