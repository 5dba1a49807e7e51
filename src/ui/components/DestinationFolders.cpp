/*
 * Builds one tree per registered folder by a depth-first walk of the disk. Each root starts its
 * own set of real paths, which the recursion extends on the way down and shrinks on the way back
 * up. Paths kept in the nodes are the ones walked, with links unresolved.
 */
#include "DestinationFolders.h"

#include "model/FileEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace vantle {

namespace {

// `branch` holds the real paths of `directory` and of every folder above it
// in the tree being built.
QList<DestinationFolder> subfolders(const QString& directory, const QString& registeredPath, QSet<QString>& branch,
                                    int depth) {
    QList<DestinationFolder> nodes;
    // A root's call has depth 0 and lists level 1, so depth 31 lists level 32 and the call for
    // those folders returns empty here.
    if (depth >= kDestinationFolderDepthLimit)
        return nodes;
    const QStringList names =
        QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : names) {
        if (name.startsWith(u'.') || FileEntry::ignoredDirectoryNames().contains(name))
            continue;
        // The test keeps a directory of "/" from giving "//home" instead of "/home".
        const QString full = directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
        // QFileInfo follows links, so a link to a directory passes and a dangling one fails
        // exists().
        const QFileInfo info(full);
        if (!info.exists() || !info.isDir())
            continue;
        // With /a and /a/b on the branch, a link /a/b/up to /a resolves to /a and is dropped.
        const QString real = info.canonicalFilePath();
        // A link back to a folder on this branch would list itself forever.
        if (real.isEmpty() || branch.contains(real))
            continue;
        DestinationFolder node;
        node.absolutePath = full;
        node.displayName = name;
        node.isRoot = false;
        node.registeredFolderPath = registeredPath;
        branch.insert(real);
        node.children = subfolders(full, registeredPath, branch, depth + 1);
        // Taken off again so that only ancestors block: if /a/y links to its sibling /a/x, both
        // are listed. The contains() test above ensures this never removes an ancestor's entry.
        branch.remove(real);
        nodes.append(std::move(node));
    }
    sortDestinationFolders(nodes);
    return nodes;
}

} // namespace

QList<DestinationFolder> buildDestinationFolders(const QList<RegisteredFolder>& folders) {
    QList<DestinationFolder> roots;
    roots.reserve(folders.size());
    for (const RegisteredFolder& folder : folders) {
        DestinationFolder root;
        root.absolutePath = folder.path;
        root.displayName = folder.name;
        root.isRoot = true;
        root.registeredFolderPath = folder.path;
        QSet<QString> branch;
        const QString real = QFileInfo(folder.path).canonicalFilePath();
        if (!real.isEmpty())
            branch.insert(real);
        root.children = subfolders(folder.path, folder.path, branch, 0);
        roots.append(std::move(root));
    }
    return roots;
}

} // namespace vantle
