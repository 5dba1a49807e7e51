#pragma once

#include "vault/FileOutlineItem.h"

#include <QString>

namespace vantle {

// What a sidebar row shows for its item.
struct OutlineRowText {
    QString symbol;      // the kind's icon
    QString displayTitle;
    QString helpText;    // the tooltip
    QString renameSeed;  // what the rename field starts with
    QString typeSelect;  // what typing a name matches; empty for none
    bool isBold = false; // registered folders and the favourites header

    static OutlineRowText of(const FileOutlineItem& item);
};

// The file's directory: folderPath joined with relativePath, less its last
// component.
QString fileDirectory(const FileEntry& entry);
// The last component of relativePath without its extension.
QString fileBaseName(const FileEntry& entry);

// The entry of a file or favourite-file item; null for other kinds.
const FileEntry* fileEntryOf(const FileOutlineItem& item);
// The folder path a "New file here" of this row creates in: a registered
// folder's path or a directory's absolutePath; empty for other kinds.
QString creationDirectoryOf(const FileOutlineItem& item);
// Whether the row can fold: the favourites header, folders and directories.
bool isExpandable(const FileOutlineItem& item);

} // namespace vantle
