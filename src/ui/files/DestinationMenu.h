#pragma once

#include "vault/DestinationFolder.h"

#include <QMenu>

#include <functional>

namespace vantle {

// Fills `menu` with the folder tree: a folder without subfolders is an item;
// one with subfolders is a submenu whose first item, In "name", chooses the
// folder itself, then a divider and its subfolders. The folder equal to
// `excludedPath` cannot be chosen.
void addDestinationItems(QMenu* menu, const QList<DestinationFolder>& nodes, const QString& excludedPath,
                         const std::function<void(const DestinationFolder&)>& choose);

} // namespace vantle
