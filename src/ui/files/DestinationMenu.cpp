/*
 * Turns a folder tree into nested menus by recursion, with one action per folder that hands its
 * node to the caller's callback.
 */
#include "DestinationMenu.h"

namespace vantle {

void addDestinationItems(QMenu* menu, const QList<DestinationFolder>& nodes, const QString& excludedPath,
                         const std::function<void(const DestinationFolder&)>& choose) {
    for (const DestinationFolder& node : nodes) {
        // An empty excluded path disables nothing, even a node whose own path is empty.
        const bool excluded = !excludedPath.isEmpty() && node.absolutePath == excludedPath;
        if (node.children.isEmpty()) {
            QAction* action = menu->addAction(node.displayName);
            action->setEnabled(!excluded);
            // The lambda holds copies of the callback and the node, so a pick still works after
            // the caller's list is gone.
            QObject::connect(action, &QAction::triggered, menu, [choose, node] { choose(node); });
            continue;
        }
        QMenu* sub = menu->addMenu(node.displayName);
        QAction* self = sub->addAction(QStringLiteral("In \u201C%1\u201D").arg(node.displayName));
        self->setEnabled(!excluded);
        QObject::connect(self, &QAction::triggered, menu, [choose, node] { choose(node); });
        sub->addSeparator();
        addDestinationItems(sub, node.children, excludedPath, choose);
    }
}

} // namespace vantle
