#pragma once

#include "vault/DestinationFolder.h"
#include "vault/RegisteredFolder.h"

#include <QList>

namespace vantle {

// The "Move to" tree: one root per registered folder, in order, with its
// subfolders read from disk (hidden and ignored names skipped, symbolic
// links not followed, names sorted). Reads the disk; call it off the GUI
// thread. A folder that cannot be listed simply has no children.
QList<DestinationFolder> buildDestinationFolders(const QList<RegisteredFolder>& folders);

} // namespace vantle
