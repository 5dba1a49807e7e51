/*
 * Turns the index into what the sidebar shows. makeSearchableEntries prepares the entries,
 * filterEntries reduces them by query and tags, and buildSections arranges the survivors into one
 * tree per folder. These functions keep no state, so their results depend on the arguments alone.
 */
#include "FilesFilter.h"

#include "vault/FileTreeBuilder.h"

namespace vantle {

QList<SearchableEntry> makeSearchableEntries(const QList<FileEntry>& files) {
    QList<SearchableEntry> entries;
    entries.reserve(files.size());
    for (const FileEntry& file : files)
        entries.append(SearchableEntry{file, file.title.toLower(), file.relativePath.toLower()});
    return entries;
}

bool isBlankQuery(const QString& query) { return query.trimmed().isEmpty(); }

QList<FileEntry> filterEntries(const QList<SearchableEntry>& entries, const QHash<QString, QList<Tag>>& tagsByFile,
                               const QString& query, const QSet<QString>& filterTagIds) {
    const QString q = query.trimmed().toLower();
    QList<FileEntry> passing;
    for (const SearchableEntry& candidate : entries) {
        if (!filterTagIds.isEmpty()) {
            const auto tags = tagsByFile.constFind(candidate.entry.id);
            // A cheap rejection before a set is built: a file with one tag cannot carry two filter
            // ids.
            if (tags == tagsByFile.cend() || tags->size() < filterTagIds.size())
                continue;
            QSet<QString> ids;
            for (const Tag& tag : *tags)
                ids.insert(tag.id);
            if (!ids.contains(filterTagIds))
                continue;
        }
        if (!q.isEmpty() && !candidate.lowerTitle.contains(q) && !candidate.lowerPath.contains(q))
            continue;
        passing.append(candidate.entry);
    }
    return passing;
}

QList<FolderSection> buildSections(const QList<FileEntry>& filtered, const QList<RegisteredFolder>& folders) {
    QHash<QString, QList<FileEntry>> byFolder;
    // Appending keeps the index order within each folder.
    for (const FileEntry& entry : filtered)
        byFolder[entry.folderPath].append(entry);
    QList<FolderSection> sections;
    sections.reserve(folders.size());
    // value() yields an empty list for a folder without passing files, where operator[] would
    // insert an entry.
    for (const RegisteredFolder& folder : folders)
        sections.append(FolderSection{folder, FileTreeBuilder::build(byFolder.value(folder.path))});
    return sections;
}

} // namespace vantle
