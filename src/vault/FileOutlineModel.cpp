/*
 * Builds the sidebar's rows from favourites, sections and the folders on disk, reusing a row of
 * the previous build when its id recurs. buildOutline makes the favourites first, indexes the
 * destination folders by path, then descends each section through directoryChildren, which pairs
 * disk folders with file tree nodes by name. Rows are obtained from outlineItem, which also enters
 * them in the new index.
 */
#include "FileOutlineModel.h"

#include "LocalizedSort.h"
#include "VaultNames.h"
#include "VaultPath.h"

#include <algorithm>

namespace vantle {

// A cached row is changed in place, so whoever still holds the previous outline sees the new kind
// and the emptied children at once. Callers fill the children afterwards. Ids must be unique
// within a build, since a second insert replaces the first in the index.
FileOutlineItemPtr outlineItem(const QString& id, FileOutlineItem::Kind kind, const OutlineIndex& cache,
                               OutlineIndex& index) {
    FileOutlineItemPtr item = cache.value(id);
    if (item)
        item->kind = std::move(kind);
    else
        item = std::make_shared<FileOutlineItem>(id, std::move(kind));
    item->children.clear();
    index.insert(id, item);
    return item;
}

void indexDestinations(const DestinationFolder& folder, DestinationIndex& index) {
    index.insert(folder.absolutePath, &folder);
    for (const DestinationFolder& child : folder.children)
        indexDestinations(child, index);
}

QList<FileOutlineItemPtr> directoryChildren(const QString& path, const FileTreeNode* node,
                                            const DestinationIndex& destinations, const OutlineIndex& cache,
                                            OutlineIndex& index) {
    QList<const DestinationFolder*> subdirectories;
    // A path that is not among the destinations gives null and so no subdirectory rows, even if
    // the file tree has some; the files of `node` are still listed.
    if (const DestinationFolder* folder = destinations.value(path)) {
        for (const DestinationFolder& child : folder->children)
            subdirectories << &child;
    }
    // Keyed by name because node ids start at the tree's root id and hold no absolute path to
    // match.
    QHash<QString, const FileTreeNode*> treeChildren;
    if (node) {
        for (const FileTreeNodePtr& child : node->children)
            treeChildren.insert(child->name(), child.get());
    }
    // The same order sortDestinationFolders gives.
    sortByLocalizedName(subdirectories, [](const DestinationFolder* d) -> const QString& { return d->displayName; });

    QList<FileOutlineItemPtr> rows;
    for (const DestinationFolder* directory : subdirectories) {
        FileOutlineItemPtr row =
            outlineItem(QStringLiteral("dir:") + directory->absolutePath,
                        FileOutlineItem::Directory{directory->displayName, directory->absolutePath}, cache, index);
        // A folder without a matching tree node passes null down, so it still appears with its
        // subfolders but without files.
        row->children = directoryChildren(directory->absolutePath, treeChildren.value(directory->displayName),
                                          destinations, cache, index);
        rows << row;
    }
    if (node) {
        for (const FileEntry& entry : node->files)
            rows << outlineItem(QStringLiteral("file:") + entry.id, FileOutlineItem::File{entry}, cache, index);
    }
    return rows;
}

Outline buildOutline(const QList<FolderSection>& sections, const QList<DestinationFolder>& destinations,
                     const QList<FavoriteItem>& favorites, const QHash<QString, FileEntry>& filesById,
                     const QHash<QString, RegisteredFolder>& foldersByPath, const OutlineIndex& cache) {
    Outline outline;
    // The previous build's size serves as an estimate, to avoid rehashing while rows are added.
    outline.index.reserve(cache.size());

    QList<FileOutlineItemPtr> favoriteRows;
    for (const FavoriteItem& favorite : favorites) {
        if (favorite.type == FavoriteType::folder) {
            // A favourite whose target is not found only loses its row; the list of favourites
            // itself is not changed.
            const auto folder = foldersByPath.constFind(favorite.targetId);
            if (folder != foldersByPath.cend())
                favoriteRows << outlineItem(QStringLiteral("favdir:") + folder->path,
                                            FileOutlineItem::FavoriteFolder{*folder}, cache, outline.index);
        } else {
            // The prefixes let one file have two rows in an outline: entry 7 is "fav:7" here and
            // "file:7" below its folder.
            const auto entry = filesById.constFind(favorite.targetId);
            if (entry != filesById.cend())
                favoriteRows << outlineItem(QStringLiteral("fav:") + entry->id, FileOutlineItem::FavoriteFile{*entry},
                                            cache, outline.index);
        }
    }
    if (!favoriteRows.isEmpty()) {
        FileOutlineItemPtr header =
            outlineItem(QStringLiteral("favroot"), FileOutlineItem::FavoritesRoot{}, cache, outline.index);
        header->children = favoriteRows;
        outline.roots << header;
    }

    // Built once for all sections. It points into `destinations`, so it must not outlive this
    // call.
    DestinationIndex destinationIndex;
    for (const DestinationFolder& root : destinations)
        indexDestinations(root, destinationIndex);

    for (const FolderSection& section : sections) {
        FileOutlineItemPtr row = outlineItem(QStringLiteral("root:") + section.folder.path,
                                             FileOutlineItem::RootFolder{section.folder}, cache, outline.index);
        // A section without a tree passes null and shows its directories only.
        row->children =
            directoryChildren(section.folder.path, section.tree.get(), destinationIndex, cache, outline.index);
        outline.roots << row;
    }
    return outline;
}

bool isOutsideAllPaths(const QStringList& paths, const QString& target) {
    // With no paths the result is true. Given only /a/b, the target /a/b/c gives false and /a/bc
    // gives true.
    return std::none_of(paths.begin(), paths.end(),
                        [&](const QString& path) { return vaultpath::isAtOrBelow(target, path); });
}

QList<QUrl> filterImportableURLs(const QList<QUrl>& urls) {
    QList<QUrl> importable;
    for (const QUrl& url : urls) {
        if (vaultnames::isMarkdownFile(vaultpath::lastPathComponent(url.path())))
            importable << url;
    }
    return importable;
}

} // namespace vantle
