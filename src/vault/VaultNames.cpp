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
    if (dot < 0)
        return false;
    // Compared in place: this runs for every entry of every scanned folder.
    const QStringView extension = QStringView(name).mid(dot + 1);
    for (const QString& known : FileEntry::markdownExtensions()) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace vantle::vaultnames
