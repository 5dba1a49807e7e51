#include "VaultNames.h"

#include "model/FileEntry.h"

namespace vantle::vaultnames {

bool isSkippedDirectory(const QString& name) {
    return name.startsWith(u'.') || FileEntry::ignoredDirectoryNames().contains(name);
}

bool isMarkdownFile(const QString& name) {
    if (name.startsWith(u'.'))
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && FileEntry::markdownExtensions().contains(name.mid(dot + 1).toLower());
}

} // namespace vantle::vaultnames
