#pragma once

#include "FileTreeNode.h"
#include "RegisteredFolder.h"

namespace vantle {

// A registered folder with the file tree built from its listed entries.
struct FolderSection {
    RegisteredFolder folder;
    FileTreeNodePtr tree;
};

} // namespace vantle
