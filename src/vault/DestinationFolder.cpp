/*
 * Sorts the given list in place by display name, without descending into `children`.
 */
#include "DestinationFolder.h"

#include "LocalizedSort.h"

namespace vantle {

void sortDestinationFolders(QList<DestinationFolder>& folders) {
    sortByLocalizedName(folders, [](const DestinationFolder& f) -> const QString& { return f.displayName; });
}

} // namespace vantle
