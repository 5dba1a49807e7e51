/*
 * Bundles the callbacks through which a sidebar row, its menu and its rename field reach the
 * screen. Each member is a std::function that is empty until assigned, and calling an empty one
 * fails, so test it first as the row delegate does. The struct is copied freely: the search result
 * menu takes a copy and swaps in its own rename and share without touching the sidebar's.
 */
#pragma once

#include "model/Tag.h"
#include "vault/DestinationFolder.h"
#include "vault/FileOutlineItem.h"

#include <QList>
#include <QString>

#include <functional>

namespace vantle {

// Everything a sidebar row can ask of the screen. Bulk commands carry no
// file list: the screen acts on its own selection.
struct OutlineRowActions {
    std::function<void(const FileEntry&)> openFile;
    // The name arrives exactly as typed, so an empty or unchanged one gets here too.
    std::function<void(const FileOutlineItem&, const QString& name)> commitRename;
    std::function<void(const FileOutlineItem&)> beginRename;
    std::function<void()> cancelRename;
    std::function<void(const FileEntry&)> trashFile;
    std::function<void(const FileEntry&)> toggleFileFavorite;
    std::function<bool(const FileEntry&)> isFileFavorited;
    std::function<void(const FileEntry&)> shareFile;
    std::function<void(const FileEntry&, const QString& directory)> moveFile;
    std::function<QList<DestinationFolder>()> destinations;
    std::function<void(const QString& directory)> createFileIn;
    std::function<void(const QString& directory)> createFolderIn;
    std::function<void(const RegisteredFolder&)> reindexRoot;
    std::function<void(const RegisteredFolder&)> toggleFolderFavorite;
    std::function<bool(const RegisteredFolder&)> isFolderFavorited;
    std::function<void(const RegisteredFolder&)> removeRootFromSidebar;
    std::function<void(const RegisteredFolder&)> trashRootFolder;
    std::function<void(const FileOutlineItem&)> removeFavorite;
    std::function<void()> bulkTrash;
    std::function<void(const QString& directory)> bulkMove;
    std::function<void()> bulkFavorite;
    std::function<void(const Tag&)> bulkTag;
    std::function<QList<Tag>()> allTags;
};

} // namespace vantle
