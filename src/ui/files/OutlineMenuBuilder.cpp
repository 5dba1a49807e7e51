/*
 * Turns the list of entries that outlineMenu computes for a row into a live QMenu. The row actions
 * supply what the layout needs to know, such as favorite states, destinations and tags, and later
 * receive the user's choice. Plain entries go through one dispatcher, run, while submenus connect
 * their own items because those need a chosen folder or tag as well. The triggered handlers work
 * on copies, as they fire long after the building is over.
 */
#include "OutlineMenuBuilder.h"

#include "OutlineRowText.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "vault/DesktopWorkspace.h"
#include "vault/FileActions.h"

#include <QUrl>

namespace vantle {

namespace {

using Command = OutlineMenuEntry::Command;

// Row actions are optional. An unset one makes its menu item do nothing, where calling an empty
// std::function would throw.
void call(const auto& callback, auto&&... args) {
    if (callback)
        callback(std::forward<decltype(args)>(args)...);
}

// Folder commands take their path from the entry; the others take the file or registered folder
// from the row. Where the row is of another kind the pointer is null and the command has no
// effect.
void run(const OutlineMenuEntry& entry, const FileOutlineItemPtr& item, const OutlineRowActions& actions) {
    const FileEntry* file = fileEntryOf(*item);
    const auto* root = item->as<FileOutlineItem::RootFolder>();
    switch (entry.command) {
    case Command::newFileHere:
        call(actions.createFileIn, entry.path);
        break;
    case Command::newFolderHere:
        call(actions.createFolderIn, entry.path);
        break;
    case Command::openFolder:
        DesktopWorkspace::current().openUrl(QUrl::fromLocalFile(entry.path));
        break;
    case Command::copyFolderPath:
        DesktopWorkspace::current().setClipboardText(entry.path);
        break;
    case Command::reindex:
        if (root)
            call(actions.reindexRoot, root->folder);
        break;
    case Command::toggleFolderFavorite:
        if (root)
            call(actions.toggleFolderFavorite, root->folder);
        break;
    case Command::removeFromSidebar:
        if (root)
            call(actions.removeRootFromSidebar, root->folder);
        break;
    case Command::trashRootFolder:
        if (root)
            call(actions.trashRootFolder, root->folder);
        break;
    case Command::removeFavorite:
        // The whole row is passed on, since a favorite may be a file or a folder and the receiver
        // tells them apart. Rename does the same for files and directories.
        call(actions.removeFavorite, *item);
        break;
    case Command::rename:
        call(actions.beginRename, *item);
        break;
    case Command::revealFile:
        if (file)
            revealInFileManager(*file);
        break;
    case Command::openWithDefaultApp:
        if (file)
            openWithDefaultApp(*file);
        break;
    case Command::copyFilePath:
        if (file)
            copyPathToPasteboard(*file);
        break;
    case Command::toggleFileFavorite:
        if (file)
            call(actions.toggleFileFavorite, *file);
        break;
    case Command::share:
        if (file)
            call(actions.shareFile, *file);
        break;
    case Command::trashFile:
        if (file)
            call(actions.trashFile, *file);
        break;
    case Command::bulkFavorite:
        // No files are passed: the receiver finds the selection itself when the item is clicked.
        call(actions.bulkFavorite);
        break;
    case Command::bulkTrash:
        call(actions.bulkTrash);
        break;
    // moveTo, bulkMove and bulkTag have no case here because buildOutlineMenu connects their
    // submenu items directly.
    default:
        break;
    }
}

} // namespace

QMenu* buildOutlineMenu(const FileOutlineItemPtr& item, const OutlineRowActions& actions,
                        const QSet<QString>& selectedFileIds, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu deletes itself once closed, so callers should not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    OutlineMenuContext context;
    context.selectedFileIds = selectedFileIds;
    context.isFileFavorited = actions.isFileFavorited;
    context.isFolderFavorited = actions.isFolderFavorited;
    // Fetched once, so that the flag in the context and the submenus filled below agree on the
    // same folders.
    const QList<DestinationFolder> destinations =
        actions.destinations ? actions.destinations() : QList<DestinationFolder>{};
    context.hasDestinations = !destinations.isEmpty();
    context.allTags = actions.allTags ? actions.allTags() : QList<Tag>{};

    for (const OutlineMenuEntry& entry : outlineMenu(*item, context)) {
        switch (entry.kind) {
        case OutlineMenuEntry::Kind::divider:
            menu->addSeparator();
            break;
        case OutlineMenuEntry::Kind::submenu: {
            if (entry.command == Command::moveTo) {
                // The dereference holds because the layout adds moveTo in the menu of a single
                // file, which it builds after fileEntryOf has returned an entry for the row.
                MoveToMenuItem::addTo(menu, *fileEntryOf(*item), destinations,
                                      [actions](const FileEntry& file, const QString& directory) {
                                          call(actions.moveFile, file, directory);
                                      });
                break;
            }
            QMenu* sub = menu->addMenu(entry.label);
            if (entry.command == Command::bulkMove) {
                DestinationMenuItems::addTo(
                    sub, destinations, std::nullopt,
                    [actions](const DestinationFolder& d) { call(actions.bulkMove, d.absolutePath); });
            } else if (entry.command == Command::bulkTag) {
                for (const Tag& tag : entry.tags) {
                    QAction* action = sub->addAction(DestinationMenuItems::menuText(tag.name));
                    // `tag` refers to an element of the loop's list, so the handler keeps a copy.
                    // The menu as context ends the connection when it is deleted.
                    QObject::connect(action, &QAction::triggered, menu,
                                     [actions, tag] { call(actions.bulkTag, tag); });
                }
            }
            break;
        }
        case OutlineMenuEntry::Kind::action: {
            QAction* action = menu->addAction(entry.label);
            if (!entry.symbol.isEmpty()) {
                // Drawn at the menu's own pixel ratio, so the icon stays sharp on high-density
                // screens. The color is fixed at this moment, which suits a menu rebuilt at each
                // opening.
                action->setIcon(
                    QIcon(Symbols::pixmap(entry.symbol, 13, QFont::Normal, Theme::textPrimary().resolved(),
                                          menu->devicePixelRatioF())));
            }
            if (entry.destructive)
                action->setProperty("destructive", true);
            // The entry, the row and the actions are captured by value, because the click comes
            // after this function has returned and its locals are gone.
            QObject::connect(action, &QAction::triggered, menu,
                             [entry, item, actions] { run(entry, item, actions); });
            break;
        }
        }
    }
    return menu;
}

} // namespace vantle
