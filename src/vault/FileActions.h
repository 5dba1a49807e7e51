#pragma once

#include "FileTagStore.h"
#include "Trash.h"
#include "model/FileEntry.h"
#include "model/Tag.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantle {

// The file's absolute path: folderPath with relativePath appended.
QString absolutePath(const FileEntry& file);

struct AddTagResult {
    QStringList taggedIds;            // in input order
    QStringList failedPaths;          // relative paths, in input order
    QHash<QString, QString> newTexts; // file id → text after tagging
};

// Links `tag` to each file and rewrites the file's frontmatter tags to the
// file's tags in the database. A file that fails is listed and the others go
// on; a link already made is not undone. Never throws.
AddTagResult addTag(const Tag& tag, const QList<FileEntry>& files, FileTagStore& store);

// "Show in File Manager": the file selected in its folder, else its folder opened.
void revealInFileManager(const FileEntry& file);
// Puts the absolute path on the clipboard as plain text.
void copyPathToPasteboard(const FileEntry& file);
// Opens the file with the application the desktop associates with it.
void openWithDefaultApp(const FileEntry& file);

// Moves the file or folder at `path` to the Trash and returns its place
// there (see Trash). Never deletes: an item that cannot be trashed stays
// where it is and TrashError is thrown.
QString moveToTrash(const QString& path);

} // namespace vantle
