/*
 * Works out what a drag over the sidebar tree would do, without doing it. The row under the
 * pointer gives the destination folder, then the URLs are judged as a move within the outline or
 * an import from outside. Refusals return early with the effect still at none.
 */
#include "OutlineDrop.h"

#include "OutlineRowText.h"
#include "vault/FileActions.h"
#include "vault/FileOutlineModel.h"

#include <QSet>

namespace vantle {

std::optional<DropTarget> resolveDropTarget(const FileOutlineItem* proposed, const FileOutlineItem* parent) {
    if (!proposed)
        return std::nullopt;
    if (const auto* directory = proposed->as<FileOutlineItem::Directory>())
        return DropTarget{proposed, directory->absolutePath};
    if (const auto* root = proposed->as<FileOutlineItem::RootFolder>())
        return DropTarget{proposed, root->folder.path};
    if (const auto* file = proposed->as<FileOutlineItem::File>()) {
        if (!parent)
            return std::nullopt;
        return DropTarget{parent, fileDirectory(file->entry)};
    }
    return std::nullopt;
}

namespace {

void collectFiles(const QList<FileOutlineItemPtr>& items, const QSet<QString>& paths, QList<FileEntry>& found) {
    for (const FileOutlineItemPtr& item : items) {
        if (const auto* file = item->as<FileOutlineItem::File>()) {
            // Favorite rows are of another type, so a file listed there too is not collected
            // twice.
            if (paths.contains(absolutePath(file->entry)))
                found.append(file->entry);
        }
        collectFiles(item->children, paths, found);
    }
}

} // namespace

DropDecision decideDrop(const DropInput& input) {
    DropDecision decision;
    const std::optional<DropTarget> target = resolveDropTarget(input.proposed, input.parent);
    if (!target || input.urls.isEmpty())
        return decision;
    // Set before the remaining checks, so a refused decision can carry a target too; accepted() is
    // what counts.
    decision.target = *target;

    if (!input.internal) {
        if (filterImportableURLs(input.urls).isEmpty())
            return decision;
        decision.effect = DropDecision::Effect::import;
        decision.imports = input.urls;
        return decision;
    }

    QSet<QString> paths;
    QStringList directories;
    for (const QUrl& url : input.urls) {
        const QString path = url.toLocalFile();
        paths.insert(path);
        if (input.isDirectory && input.isDirectory(path))
            directories.append(path);
    }
    // Dragging /n/a onto /n/a/b refuses the whole drop, including files dragged along with it.
    if (!isOutsideAllPaths(directories, target->path))
        return decision;
    QList<FileEntry> found;
    collectFiles(input.roots, paths, found);
    // One file from elsewhere is enough. With /a/x and /b/y dropped on /b, both are listed as
    // moves.
    const bool anyElsewhere = std::any_of(found.begin(), found.end(),
                                          [&](const FileEntry& e) { return fileDirectory(e) != target->path; });
    if (!anyElsewhere)
        return decision;
    decision.effect = DropDecision::Effect::move;
    decision.moves = found;
    return decision;
}

} // namespace vantle
