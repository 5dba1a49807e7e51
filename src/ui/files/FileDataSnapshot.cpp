#include "FileDataSnapshot.h"

#include "DestinationTreeBuilder.h"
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
        try {
            snapshot.tagsByFile = db->fetchTagsByFile();
        } catch (const std::exception&) {
        }
    }
    snapshot.destinations = buildDestinationFolders(folders);
    snapshot.searchable = makeSearchableEntries(snapshot.files);
    return snapshot;
}

} // namespace vantle
