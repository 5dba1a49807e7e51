/*
 * Carries out actions on file entries: tagging, showing, opening, copying the path and trashing.
 * Tagging handles one file at a time, the database first and the text on disk second, and sorts
 * each file into tagged or failed. The desktop actions work out the absolute path and pass it on.
 */
#include "FileActions.h"

#include "DesktopWorkspace.h"
#include "Frontmatter.h"
#include "TextFile.h"
#include "VaultPath.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace vantle {

namespace {

// The tagged file's new text, or nothing when the file failed.
std::optional<QString> tagOne(const Tag& tag, const FileEntry& file, FileTagStore& store) {
    const QString path = absolutePath(file);
    // Checked before the database is touched, so a file gone from disk gets no link.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QStringList names;
    try {
        // The link comes first so that the names fetched next include the new tag.
        store.addFileTag(file.id, tag.id);
        for (const Tag& t : store.fetchTags(file.id))
            names << t.name;
    } catch (...) {
        // The file's text is still unchanged here, but the link may remain if only the fetch
        // failed.
        return std::nullopt;
    }
    try {
        // Over the version read only: a save landing meanwhile gets the tag too.
        return textfile::rewrite(path, [&](const QString& text) { return updatingFrontmatterTags(names, text); });
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

QString absolutePath(const FileEntry& file) {
    return vaultpath::appendingPathComponent(file.folderPath, file.relativePath);
}

AddTagResult addTag(const Tag& tag, const QList<FileEntry>& files, FileTagStore& store) {
    AddTagResult result;
    for (const FileEntry& file : files) {
        // Tests whether a text is present, so a file whose new text is empty still counts as
        // tagged.
        if (const std::optional<QString> text = tagOne(tag, file, store)) {
            result.taggedIds << file.id;
            result.newTexts.insert(file.id, *text);
        } else {
            result.failedPaths << file.relativePath;
        }
    }
    return result;
}

void revealInFileManager(const FileEntry& file) {
    const QString path = absolutePath(file);
    // The callback holds its own copy of the path. If the item could not be shown, /a/b.md falls
    // back to opening /a.
    DesktopWorkspace::current().showItem(path, [path](bool shown) {
        if (!shown)
            DesktopWorkspace::current().openUrl(QUrl::fromLocalFile(QFileInfo(path).path()));
    });
}

void copyPathToPasteboard(const FileEntry& file) { DesktopWorkspace::current().setClipboardText(absolutePath(file)); }

void openWithDefaultApp(const FileEntry& file) {
    DesktopWorkspace::current().openUrl(QUrl::fromLocalFile(absolutePath(file)));
}

QString moveToTrash(const QString& path) { return Trash::moveToTrash(path); }

} // namespace vantle
