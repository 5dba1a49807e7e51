#pragma once

#include "model/Tag.h"
#include "vault/FileOutlineItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace vantle {

// The context and "Actions" menu of one sidebar row, as data: the view turns
// it into a QMenu, tests read it without a display.
struct OutlineMenuEntry {
    enum class Kind { action, divider, submenu };
    enum class Command {
        none,
        newFileHere,
        newFolderHere,
        openFolder,
        copyFolderPath,
        reindex,
        toggleFolderFavorite,
        removeFromSidebar,
        trashRootFolder,
        removeFavorite,
        rename,
        revealFile,
        openWithDefaultApp,
        copyFilePath,
        toggleFileFavorite,
        moveTo,
        share,
        trashFile,
        bulkMove,
        bulkTag,
        bulkFavorite,
        bulkTrash,
    };

    Kind kind = Kind::action;
    Command command = Command::none;
    QString label;
    QString symbol;
    bool destructive = false;
    QString path;          // the folder a folder command acts on
    QString excludedPath;  // "Move to": the folder the file lies in
    QList<Tag> tags;       // "Tag N with…": every tag, by name

    static OutlineMenuEntry divider() {
        OutlineMenuEntry entry;
        entry.kind = Kind::divider;
        return entry;
    }
};

// What a menu is built from, read fresh each time it opens.
struct OutlineMenuContext {
    QSet<QString> selectedFileIds;
    std::function<bool(const FileEntry&)> isFileFavorited;
    std::function<bool(const RegisteredFolder&)> isFolderFavorited;
    bool hasDestinations = false;
    QList<Tag> allTags;
};

// The menu for the item's kind; for a file that belongs to a selection of
// two or more, the bulk menu over that selection.
QList<OutlineMenuEntry> outlineMenu(const FileOutlineItem& item, const OutlineMenuContext& context);

} // namespace vantle
