#pragma once

#include "OutlineMenuLayout.h"
#include "OutlineRowActions.h"

#include <QMenu>

namespace vantle {

// The row's menu as a QMenu, each item calling its row action. Built when
// the menu opens, so favourite states, folders, tags and the selection are
// read fresh.
QMenu* buildOutlineMenu(const FileOutlineItemPtr& item, const OutlineRowActions& actions,
                        const QSet<QString>& selectedFileIds, QWidget* parent);

} // namespace vantle
