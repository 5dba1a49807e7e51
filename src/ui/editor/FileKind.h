#pragma once

#include <QString>

namespace vantle {

// The kind of a linked file, decided by its extension; labels the badge of a
// linked-file row.
enum class FileKind { text, pdf, image, other, none };

// The kind for a path extension (without the dot), compared lower-cased.
FileKind fileKind(const QString& extension);

// The extension of a path's last component ("" when it has none), as
// fileKind() expects it.
QString pathExtension(const QString& path);

// The name of the folder that holds `path`: "notes" for "notes/a.md", "" for a
// bare file name.
QString parentFolderName(const QString& path);

} // namespace vantle
