/*
 * Decides which menu entries a sidebar row offers, as plain data without widgets. outlineMenu
 * picks the list by the kind of row, and for a file also by whether it belongs to a multiple
 * selection. Favorite states and tags come in through the context, so the same row and context
 * give the same list. The order of the entries here is the order in the menu.
 */
#include "OutlineMenuLayout.h"

#include "OutlineRowText.h"
#include "platform/Text.h"

#include <algorithm>

namespace vantle {

namespace {

using Entry = OutlineMenuEntry;
using Command = OutlineMenuEntry::Command;

// The kind stays at its default; callers that want a submenu change it afterwards. `path` matters
// for folder commands and stays empty for file commands, which find their file through the row.
Entry action(Command command, const QString& label, const QString& path = {}) {
    Entry entry;
    entry.command = command;
    entry.label = label;
    entry.path = path;
    return entry;
}

Entry destructive(Command command, const QString& label, const QString& path = {}) {
    Entry entry = action(command, label, path);
    entry.destructive = true;
    return entry;
}

// `count` appears in the labels, so three selected files give "Move 3 to Trash". The tag entry is
// left out when there are no tags, as its submenu would be empty.
QList<Entry> bulkMenu(qsizetype count, const OutlineMenuContext& context) {
    const QString n = QString::number(count);
    QList<Entry> menu;
    Entry move = action(Command::bulkMove, QStringLiteral("Move %1 to\u2026").arg(n));
    move.kind = Entry::Kind::submenu;
    menu << move;
    if (!context.allTags.isEmpty()) {
        Entry tag = action(Command::bulkTag, QStringLiteral("Tag %1 with\u2026").arg(n));
        tag.kind = Entry::Kind::submenu;
        tag.tags = context.allTags;
        // Sorts the entry's own copy, leaving the context untouched. Case is ignored, and being
        // stable the sort keeps names that compare equal, such as "Work" and "work", in the order
        // they came in.
        std::stable_sort(tag.tags.begin(), tag.tags.end(), [](const Tag& a, const Tag& b) {
            return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
        });
        menu << tag;
    }
    menu << action(Command::bulkFavorite, QStringLiteral("Add %1 to Favorites").arg(n)) << Entry::divider()
         << destructive(Command::bulkTrash, QStringLiteral("Move %1 to Trash").arg(n));
    return menu;
}

QList<Entry> fileMenu(const FileOutlineItem& item, const FileEntry& entry, const OutlineMenuContext& context) {
    QList<Entry> menu;
    menu << action(Command::revealFile, QStringLiteral("Open in File Manager"))
         << action(Command::openWithDefaultApp, QStringLiteral("Open with default app"))
         << action(Command::copyFilePath, QStringLiteral("Copy path")) << Entry::divider()
         << action(Command::rename, QStringLiteral("Rename"));
    // In the favorites section the entry is a plain removal that acts on the row. Elsewhere it is
    // a toggle on the file, and its label has to follow the current state.
    if (item.as<FileOutlineItem::FavoriteFile>()) {
        menu << action(Command::removeFavorite, QStringLiteral("Remove from Favorites"));
    } else {
        // Without a callback to ask, the file counts as not favorited and the label offers to add
        // it.
        const bool favorited = context.isFileFavorited && context.isFileFavorited(entry);
        menu << action(Command::toggleFileFavorite,
                       favorited ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
    }
    menu << Entry::divider();
    // With no folder to move to, the entry is left out rather than shown with an empty submenu.
    if (context.hasDestinations) {
        Entry move = action(Command::moveTo, QStringLiteral("Move to"));
        move.kind = Entry::Kind::submenu;
        // Records the folder the file already lies in, where a move would change nothing.
        move.excludedPath = fileDirectory(entry);
        menu << move;
    }
    Entry share = action(Command::share, QStringLiteral("Share md file\u2026"));
    share.symbol = QStringLiteral("square.and.arrow.up");
    menu << share << Entry::divider() << destructive(Command::trashFile, QStringLiteral("Move to Trash"));
    return menu;
}

} // namespace

// The folder kinds are tested one by one and return at once; what remains is looked at as a file.
// A row that is neither gets an empty list, as does the favorites header.
QList<OutlineMenuEntry> outlineMenu(const FileOutlineItem& item, const OutlineMenuContext& context) {
    if (item.as<FileOutlineItem::FavoritesRoot>())
        return {};
    if (const auto* favorite = item.as<FileOutlineItem::FavoriteFolder>()) {
        return {action(Command::openFolder, QStringLiteral("Open in File Manager"), favorite->folder.path),
                Entry::divider(), action(Command::removeFavorite, QStringLiteral("Remove from Favorites"))};
    }
    if (const auto* root = item.as<FileOutlineItem::RootFolder>()) {
        const QString& path = root->folder.path;
        // Read while the list is made, so the label is right for this opening and the list must be
        // made again for the next one.
        const bool favorited = context.isFolderFavorited && context.isFolderFavorited(root->folder);
        return {action(Command::newFileHere, QStringLiteral("New file here"), path),
                action(Command::newFolderHere, QStringLiteral("New folder here"), path),
                action(Command::openFolder, QStringLiteral("Open in File Manager"), path),
                action(Command::copyFolderPath, QStringLiteral("Copy path"), path),
                Entry::divider(),
                action(Command::reindex, QStringLiteral("Reindex"), path),
                action(Command::toggleFolderFavorite,
                       favorited ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"), path),
                Entry::divider(),
                action(Command::removeFromSidebar, QStringLiteral("Remove from sidebar"), path),
                destructive(Command::trashRootFolder, QStringLiteral("Move Folder to Trash"), path)};
    }
    // A directory inside a registered folder can be renamed, but offers no reindexing, favorite or
    // trash entry; those belong to the registered folder's own row.
    if (const auto* directory = item.as<FileOutlineItem::Directory>()) {
        const QString& path = directory->absolutePath;
        return {action(Command::newFileHere, QStringLiteral("New file here"), path),
                action(Command::newFolderHere, QStringLiteral("New folder here"), path),
                Entry::divider(),
                action(Command::rename, QStringLiteral("Rename"), path),
                action(Command::openFolder, QStringLiteral("Open in File Manager"), path),
                action(Command::copyFolderPath, QStringLiteral("Copy path"), path)};
    }
    if (const FileEntry* entry = fileEntryOf(item)) {
        // The bulk menu needs at least two selected files with this row among them. With three
        // selected, a click on one of them offers actions for 3 files, while a click on a fourth
        // gives that file's own menu and leaves the selection out of it. A single selected file
        // also gets its own menu.
        if (context.selectedFileIds.size() >= 2 && context.selectedFileIds.contains(entry->id))
            return bulkMenu(context.selectedFileIds.size(), context);
        return fileMenu(item, *entry, context);
    }
    return {};
}

} // namespace vantle
