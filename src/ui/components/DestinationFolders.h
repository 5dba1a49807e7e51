#pragma once

#include "vault/DestinationFolder.h"
#include "vault/RegisteredFolder.h"

#include <QList>

namespace vantle {

// The deepest folder level the tree goes down to below a registered folder;
// folders at that depth are offered without their subfolders.
inline constexpr int kDestinationFolderDepthLimit = 32;

// One root per registered folder, in the order given, each with its
// subfolders read from disk: hidden and ignored directory names are left
// out, a symbolic link to a directory counts as a directory, and each level
// is sorted by name (localized, case-insensitive, stable). A folder that
// cannot be listed has no children; nothing fails. A link that leads back to
// a folder on its own branch is left out, so link loops end.
//
// Blocking file-system reads on the caller's thread; touches no shared
// state, so screens run it off the GUI thread.
QList<DestinationFolder> buildDestinationFolders(const QList<RegisteredFolder>& folders);

} // namespace vantle
