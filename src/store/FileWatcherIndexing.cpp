/*
 * Ties a folder watcher to the database it shares in owning.
 */
#include "FileWatcherIndexing.h"

namespace vantle {

FileWatcherIndexing::FileWatcherIndexing(std::shared_ptr<DatabaseManager> db)
    : m_db(std::move(db)), m_watcher(*m_db) {}

} // namespace vantle
