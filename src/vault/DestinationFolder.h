#pragma once

#include <QList>
#include <QString>

namespace vantle {

// One node of a registered folder's directory tree on disk, the tree the
// "Move to" menus and the files outline offer. Identified by `absolutePath`.
struct DestinationFolder {
    QString absolutePath;        // for a root: the registered folder's path as registered
    QString displayName;         // for a root: the registered folder's name
    bool isRoot = false;
    QString registeredFolderPath;
    QList<DestinationFolder> children; // subdirectories, sorted by displayName

    bool operator==(const DestinationFolder&) const = default;
};

// Stable sort by displayName with the localized case-insensitive comparison;
// names that compare equal keep their order.
void sortDestinationFolders(QList<DestinationFolder>& folders);

} // namespace vantle
