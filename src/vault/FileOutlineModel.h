#pragma once

#include "DestinationFolder.h"
#include "FavoriteItem.h"
#include "FileOutlineItem.h"
#include "FolderSection.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace vantle {

using OutlineIndex = QHash<QString, FileOutlineItemPtr>;
using DestinationIndex = QHash<QString, const DestinationFolder*>;

struct Outline {
    QList<FileOutlineItemPtr> roots;
    OutlineIndex index; // every node of the build by id; the cache of the next build
};

// The files sidebar: the favourites section (when a favourite's target
// exists), then one row per section with its directories (from the disk tree
// in `destinations`) and files (from the section's file tree). Nodes of
// `cache` are reused for the ids produced again.
Outline buildOutline(const QList<FolderSection>& sections, const QList<DestinationFolder>& destinations,
                     const QList<FavoriteItem>& favorites, const QHash<QString, FileEntry>& filesById,
                     const QHash<QString, RegisteredFolder>& foldersByPath, const OutlineIndex& cache);

// The rows below the directory at `path`: its subdirectories, then the files
// of `node` (which may be null).
QList<FileOutlineItemPtr> directoryChildren(const QString& path, const FileTreeNode* node,
                                            const DestinationIndex& destinations, const OutlineIndex& cache,
                                            OutlineIndex& index);

// The node for `id`, taken from `cache` or made, with `kind` set, no
// children, and entered in `index`.
FileOutlineItemPtr outlineItem(const QString& id, FileOutlineItem::Kind kind, const OutlineIndex& cache,
                               OutlineIndex& index);

// Enters `folder` and all its descendants under their absolutePath; the
// pointers refer into `folder`, which must outlive `index`.
void indexDestinations(const DestinationFolder& folder, DestinationIndex& index);

// False when `target` is one of `paths` or lies below one of them (compared
// as written, "/" separating components); true otherwise.
bool isOutsideAllPaths(const QStringList& paths, const QString& target);

// The URLs whose last component is not hidden and has a markdown extension.
QList<QUrl> filterImportableURLs(const QList<QUrl>& urls);

} // namespace vantle
