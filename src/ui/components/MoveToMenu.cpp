/*
 * Builds nested menus out of a tree of destination folders and turns a choice into a callback
 * carrying the folder. The "Move to" entry point works out which folder the file lies in, passes
 * it down as the path to leave out, and wraps the caller's callback so that it receives the file
 * and the chosen path. The tree is walked recursively, one submenu for each folder that has
 * children.
 */
#include "MoveToMenu.h"

#include <QAction>
#include <QMenu>

namespace vantle {

QString DestinationMenuItems::inTitle(const QString& displayName) {
    return QStringLiteral("In \"") + displayName + u'"';
}

QString DestinationMenuItems::menuText(const QString& text) {
    // A lone "&" would become a keyboard mnemonic and vanish.
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

void DestinationMenuItems::addTo(QMenu* menu, const QList<DestinationFolder>& nodes,
                                 const std::optional<QString>& excludePath, const Action& action) {
    for (const DestinationFolder& node : nodes) {
        // Without an exclude path nothing is left out. An excluded folder that has subfolders
        // still gets its submenu, since those remain valid destinations.
        const bool excluded = excludePath && *excludePath == node.absolutePath;
        if (node.children.isEmpty()) {
            if (excluded)
                continue;
            QAction* entry = menu->addAction(menuText(node.displayName));
            // The callback and the folder are captured by value, because the choice comes long
            // after this loop and its references have ended.
            QObject::connect(entry, &QAction::triggered, menu, [action, node] { action(node); });
            continue;
        }
        QMenu* submenu = menu->addMenu(menuText(node.displayName));
        if (!excluded) {
            QAction* in = submenu->addAction(menuText(inTitle(node.displayName)));
            QObject::connect(in, &QAction::triggered, submenu, [action, node] { action(node); });
            submenu->addSeparator();
        }
        addTo(submenu, node.children, excludePath, action);
    }
}

QString MoveToMenuItem::currentFolder(const FileEntry& entry) {
    QString folder = entry.folderPath;
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QString full = folder + u'/' + entry.relativePath;
    const qsizetype slash = full.lastIndexOf(u'/');
    // "/a/" with "b/c.txt" gives "/a/b/c.txt" and so "/a/b". A slash at index 0 would leave an
    // empty string, so the root is returned instead.
    return slash <= 0 ? QStringLiteral("/") : full.left(slash);
}

QMenu* MoveToMenuItem::addTo(QMenu* menu, const FileEntry& entry, const QList<DestinationFolder>& destinations,
                             const OnMove& onMove) {
    if (destinations.isEmpty())
        return nullptr;
    QMenu* submenu = menu->addMenu(QStringLiteral("Move to"));
    DestinationMenuItems::addTo(submenu, destinations, currentFolder(entry),
                                [onMove, entry](const DestinationFolder& node) { onMove(entry, node.absolutePath); });
    return submenu;
}

} // namespace vantle
