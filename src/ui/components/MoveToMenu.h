#pragma once

#include "model/FileEntry.h"
#include "vault/DestinationFolder.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace vantle {

// Menu entries for a list of destination folders: a folder without
// subfolders is one entry; a folder with subfolders is a submenu that starts
// with `In "<name>"` and a divider, then its subfolders. The folder the item
// already lies in (`excludePath`, compared exactly) is left out, and so is
// its "In" entry. Choosing an entry calls `action` with that folder.
class DestinationMenuItems {
public:
    using Action = std::function<void(const DestinationFolder&)>;

    static void addTo(QMenu* menu, const QList<DestinationFolder>& nodes, const std::optional<QString>& excludePath,
                      const Action& action);

    // `In "<displayName>"`.
    static QString inTitle(const QString& displayName);
    // A folder name as a menu text: shown as written, "&" included.
    static QString menuText(const QString& text);
};

// The "Move to" submenu for one indexed file; it moves nothing itself.
class MoveToMenuItem {
public:
    using OnMove = std::function<void(const FileEntry& entry, const QString& destinationPath)>;

    // Adds the submenu to `menu` and returns it; adds nothing and returns
    // nullptr when there are no destinations.
    static QMenu* addTo(QMenu* menu, const FileEntry& entry, const QList<DestinationFolder>& destinations,
                        const OnMove& onMove);

    // The folder `entry` lies in: its registered folder joined with its
    // relative path, less the last component.
    static QString currentFolder(const FileEntry& entry);
};

} // namespace vantle
