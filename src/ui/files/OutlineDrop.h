#pragma once

#include "vault/FileOutlineItem.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace vantle {

// Where a drop on a sidebar row lands: the row that lights up and the folder
// the files go to.
struct DropTarget {
    const FileOutlineItem* item = nullptr;
    QString path;
};

// A directory or registered folder takes the drop itself; a file row hands
// it to its parent folder row. Favourites (header, folders, files), the gaps
// between top-level rows and a file without a parent take nothing: the
// favourites header is no folder, so a drop shown there could never land.
std::optional<DropTarget> resolveDropTarget(const FileOutlineItem* proposed, const FileOutlineItem* parent);

// One answer for both the feedback while dragging and the drop itself, so a
// drop is never shown as possible and then refused.
struct DropDecision {
    enum class Effect { none, move, import };
    Effect effect = Effect::none;
    DropTarget target;
    QList<FileEntry> moves; // internal: the dragged indexed files, in tree order
    QList<QUrl> imports;    // external: every dropped URL, unfiltered

    bool accepted() const { return effect != Effect::none; }
};

struct DropInput {
    const FileOutlineItem* proposed = nullptr; // the row under the pointer, null between top-level rows
    const FileOutlineItem* parent = nullptr;   // that row's parent row
    QList<QUrl> urls;                          // file URLs only
    bool internal = false;                     // the drag started in this outline
    QList<FileOutlineItemPtr> roots;
    // Whether a dragged path is a directory on disk.
    std::function<bool(const QString&)> isDirectory;
};

// Internal: a move when some dragged path is an indexed file (found in the
// tree's folder rows) that does not already lie in the destination, and the
// destination is not inside a dragged directory. External: an import when
// at least one URL is an importable markdown file.
DropDecision decideDrop(const DropInput& input);

} // namespace vantle
