/*
 * Gathers the screen's data in one pass and can filter it in a second. The search keys are built
 * from the files just fetched, and applyFilter() uses those keys and the tags, so it belongs after
 * read().
 */
#include "FileDataSnapshot.h"

#include "ui/components/DestinationFolders.h"
#include "model/DatabaseManager.h"

namespace vantle {

FileDataSnapshot FileDataSnapshot::read(const std::shared_ptr<DatabaseManager>& db,
                                        const QList<RegisteredFolder>& folders) {
    FileDataSnapshot snapshot;
    if (db) {
        try {
            snapshot.files = db->fetchAllFiles();
        } catch (const std::exception&) {
        }
        // A try of its own lets a failing tag read keep the files already fetched.
        try {
            snapshot.tagsByFile = db->fetchTagsByFile();
        } catch (const std::exception&) {
        }
    }
    snapshot.destinations = buildDestinationFolders(folders);
    snapshot.searchable = makeSearchableEntries(snapshot.files);
    return snapshot;
}

void FileDataSnapshot::applyFilter(const QString& query, const QSet<QString>& tagIds,
                                   const QList<RegisteredFolder>& folders) {
    Filtered result{query, tagIds, folders, filterEntries(searchable, tagsByFile, query, tagIds), {}};
    result.sections = buildSections(result.entries, folders);
    filtered = std::move(result);
}

} // namespace vantle
