#pragma once

#include <QString>

namespace vantle {

// The file name a rename gives, from the name the user typed and the file's
// current name: the trimmed typed name when it already ends in a markdown
// extension, else the typed name with the current file's extension (or "md"
// when it has none). Empty when the typed name has no visible text.
QString fileNameForRename(const QString& typed, const QString& oldName);

} // namespace vantle
