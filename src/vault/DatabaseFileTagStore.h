#pragma once

#include "FileTagStore.h"

#include "model/DatabaseManager.h"

namespace vantle {

// The file-tag operations of the bulk tag action, on the board database.
class DatabaseFileTagStore : public FileTagStore {
public:
    explicit DatabaseFileTagStore(DatabaseManager& database) : m_database(database) {}

    void addFileTag(const QString& fileId, const QString& tagId) override {
        m_database.addFileTag(fileId, tagId);
    }
    QList<Tag> fetchTags(const QString& fileId) override { return m_database.fetchTags(fileId); }

private:
    DatabaseManager& m_database;
};

} // namespace vantle
