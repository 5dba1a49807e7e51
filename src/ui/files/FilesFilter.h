#pragma once

#include "model/FileEntry.h"
#include "model/Tag.h"
#include "vault/FolderSection.h"
#include "vault/RegisteredFolder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vantle {

// One indexed file prepared for search: title and relative path lower-cased
// once per reload, so a keystroke only runs substring tests.
struct SearchableEntry {
    FileEntry entry;
    QString lowerTitle;
    QString lowerPath; // relativePath, not the absolute path
};

QList<SearchableEntry> makeSearchableEntries(const QList<FileEntry>& files);

// The files that pass the search and the tag filter, in index order. The
// query is trimmed and lower-cased; blank passes every candidate. The tag
// filter is an AND: a file must carry every id in `filterTagIds`.
QList<FileEntry> filterEntries(const QList<SearchableEntry>& entries, const QHash<QString, QList<Tag>>& tagsByFile,
                               const QString& query, const QSet<QString>& filterTagIds);

// One section per registered folder, in folder order, with the tree of its
// passing files (an empty tree when none passes). Files of folders no longer
// registered appear in no section.
QList<FolderSection> buildSections(const QList<FileEntry>& filtered, const QList<RegisteredFolder>& folders);

// The trimmed query, as the sidebar decides between outline and results.
bool isBlankQuery(const QString& query);

} // namespace vantle
