/*
 * Groups flat entries into directories by splitting their relative paths, then sorts the finished
 * tree once. Nodes are made when an entry first needs them, so a folder without entries anywhere
 * below it does not appear.
 */
#include "FileTreeBuilder.h"

#include "LocalizedSort.h"

#include <QHash>

namespace vantle {

FileTreeNodePtr FileTreeBuilder::build(const QList<FileEntry>& entries) {
    auto root = std::make_shared<FileTreeNode>(FileTreeNode::rootId, QString());
    // Every directory node by id, compared exactly: two spellings of one name
    // (composed and decomposed) are two folders on disk.
    QHash<QString, FileTreeNode*> nodes;
    for (const FileEntry& entry : entries) {
        const QStringList components = entry.relativePath.split(u'/', Qt::SkipEmptyParts);
        if (components.isEmpty())
            continue;
        FileTreeNode* current = root.get();
        // Stops before the last component, the file's own name: a/b/c.md leads through nodes a and
        // b, and the entry lands in b.
        for (qsizetype i = 0; i + 1 < components.size(); ++i) {
            const QString id = current->id() + u'/' + components.at(i);
            // A reference to the hash slot, null for a new id, so assigning `node` below also
            // records the directory for later entries.
            FileTreeNode*& node = nodes[id];
            if (!node) {
                auto child = std::make_shared<FileTreeNode>(id, components.at(i));
                node = child.get();
                // The parent's list owns the child; the raw pointer in the hash stays valid when
                // that list grows, as only the shared pointers move.
                current->children << std::move(child);
            }
            current = node;
        }
        current->files << entry;
    }
    sortTree(*root);
    return root;
}

void FileTreeBuilder::sortTree(FileTreeNode& node) {
    sortByLocalizedName(node.children, [](const FileTreeNodePtr& n) -> const QString& { return n->name(); });
    sortByLocalizedName(node.files, [](const FileEntry& e) -> const QString& { return e.title; });
    for (const FileTreeNodePtr& child : node.children)
        sortTree(*child);
}

} // namespace vantle
