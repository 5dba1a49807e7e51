/*
 * Turns an outline item into the strings a row shows, and answers what kind of row it is: which
 * file it stands for, where new files would go, whether it folds. The item is probed for one
 * alternative after another, and an empty or null result means the question doesn't apply.
 */
#include "OutlineRowText.h"

#include "vault/FileActions.h"
#include "vault/VaultPath.h"

#include <QFileInfo>

namespace vantle {

// "/vault/a/plan.md" gives "/vault/a". A file directly under the root, or a path with no slash,
// gives "/" rather than an empty string.
QString fileDirectory(const FileEntry& entry) {
    const QString path = absolutePath(entry);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Cuts at the last dot only: "plan.v2.md" becomes "plan.v2", and ".env" stays whole.
QString fileBaseName(const FileEntry& entry) {
    const QString name = vaultpath::lastPathComponent(entry.relativePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// The pointer leads into the item and is good only as long as the item lives.
const FileEntry* fileEntryOf(const FileOutlineItem& item) {
    if (const auto* file = item.as<FileOutlineItem::File>())
        return &file->entry;
    if (const auto* favorite = item.as<FileOutlineItem::FavoriteFile>())
        return &favorite->entry;
    return nullptr;
}

QString creationDirectoryOf(const FileOutlineItem& item) {
    if (const auto* root = item.as<FileOutlineItem::RootFolder>())
        return root->folder.path;
    if (const auto* directory = item.as<FileOutlineItem::Directory>())
        return directory->absolutePath;
    return {};
}

bool isExpandable(const FileOutlineItem& item) {
    return item.as<FileOutlineItem::RootFolder>() || item.as<FileOutlineItem::Directory>() ||
           item.as<FileOutlineItem::FavoritesRoot>();
}

// The braces fill the fields by position, so reordering OutlineRowText would silently swap strings
// here.
OutlineRowText OutlineRowText::of(const FileOutlineItem& item) {
    OutlineRowText text;
    if (item.as<FileOutlineItem::FavoritesRoot>()) {
        const QString title = QStringLiteral("Favorites");
        text = {QStringLiteral("star"), title, title, title, QString(), true};
    } else if (const auto* root = item.as<FileOutlineItem::RootFolder>()) {
        text = {QStringLiteral("folder"), root->folder.name, root->folder.name, root->folder.name, root->folder.name,
                true};
    } else if (const auto* favorite = item.as<FileOutlineItem::FavoriteFolder>()) {
        text = {QStringLiteral("folder"), favorite->folder.name, favorite->folder.name, favorite->folder.name,
                favorite->folder.name, false};
    } else if (const auto* directory = item.as<FileOutlineItem::Directory>()) {
        text = {QStringLiteral("folder"), directory->name, directory->name, directory->name, directory->name, false};
    } else if (const FileEntry* entry = fileEntryOf(item)) {
        const QString shown = fileBaseName(*entry);
        // For "a/Plan.md" titled "Roadmap" the tooltip puts the title before the path; titled
        // "Plan", the path is enough.
        const QString help = entry->title == shown
                                 ? entry->relativePath
                                 : entry->title + QStringLiteral(" \u2014 ") + entry->relativePath;
        text = {QStringLiteral("doc.text"), shown, help, vaultpath::lastPathComponent(entry->relativePath), shown,
                false};
    }
    return text;
}

} // namespace vantle
