#pragma once

#include "FileTreeNode.h"

namespace vantle {

// Turns the flat index entries of one registered folder into a directory
// tree, sorted for display. Only relativePath and title are read.
class FileTreeBuilder {
public:
    static FileTreeNodePtr build(const QList<FileEntry>& entries);
    // Sorts children by name and files by title (stable, localized,
    // case-insensitive), recursively.
    static void sortTree(FileTreeNode& node);
};

} // namespace vantle
