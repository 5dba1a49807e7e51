/*
 * Walks the registered folders depth first and returns one root per folder, whose descendants
 * carry that folder's path as their registered path. Sorting applies among siblings; the roots
 * keep the order they were given.
 */
#include "DestinationTreeBuilder.h"

#include "vault/VaultNames.h"
#include "vault/VaultPath.h"

#include <QDir>
#include <QFileInfo>

namespace vantle {

namespace {

QList<DestinationFolder> subfolders(const QString& path, const QString& registeredFolderPath) {
    QList<DestinationFolder> children;
    // Hidden directories are listed as well, so leaving names out rests on isSkippedDirectory().
    // Without NoSymLinks, a link to a parent folder could make the recursion run on without end.
    const QFileInfoList infos =
        QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        if (vaultnames::isSkippedDirectory(name))
            continue;
        DestinationFolder child;
        child.absolutePath = vaultpath::appendingPathComponent(path, name);
        child.displayName = name;
        child.registeredFolderPath = registeredFolderPath;
        child.children = subfolders(child.absolutePath, registeredFolderPath);
        children.append(std::move(child));
    }
    // Every level sorts its own list after its loop, since the listing comes unsorted.
    sortDestinationFolders(children);
    return children;
}

} // namespace

QList<DestinationFolder> buildDestinationFolders(const QList<RegisteredFolder>& folders) {
    QList<DestinationFolder> roots;
    for (const RegisteredFolder& folder : folders) {
        DestinationFolder root;
        root.absolutePath = folder.path;
        root.displayName = folder.name;
        root.isRoot = true;
        root.registeredFolderPath = folder.path;
        root.children = subfolders(folder.path, folder.path);
        roots.append(std::move(root));
    }
    return roots;
}

} // namespace vantle
