#include "FileOperations.h"

#include "FilesScreenState.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "vault/DatabaseFileTagStore.h"
#include "vault/FileActions.h"
#include "vault/Frontmatter.h"
#include "vault/TextFile.h"
#include "vault/VaultPath.h"

#include <algorithm>

namespace vantle {

// ---- Tagging ----

void FileOperations::tagFiles(const Tag& tag, const QList<FileEntry>& files) {
    if (files.isEmpty())
        return;
    // The tagging rewrites the files; typed text reaches the open one first.
    flushEditor();
    afterEditorIndexWrites([this, tag, files] { tagFilesNow(tag, files); });
}

void FileOperations::tagFilesNow(const Tag& tag, const QList<FileEntry>& files) {
    DatabaseFileTagStore tags(m_store.db());
    const AddTagResult result = addTag(tag, files, tags);
    if (const std::optional<QString> open = m_state.selectedFileId();
        open && result.newTexts.contains(*open)) {
        if (m_editor.reload)
            m_editor.reload(*open);
    }
    m_state.refreshFileData();
    if (result.failedPaths.isEmpty()) {
        const qsizetype count = result.taggedIds.size();
        toast(QStringLiteral("Tagged %1 %2 with ")
                      .arg(count)
                      .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files")) +
                  tag.name,
              true);
    } else {
        toast(QStringLiteral("Couldn't tag %1 of %2 files").arg(result.failedPaths.size()).arg(files.size()),
              false);
    }
}

void FileOperations::toggleFileTag(const FileEntry& entry, const QList<Tag>& cachedTags, const Tag& tag) {
    const bool has = std::any_of(cachedTags.cbegin(), cachedTags.cend(),
                                 [&tag](const Tag& cached) { return cached.id == tag.id; });
    if (has)
        removeFileTag(entry, tag);
    else
        addFileTag(entry, tag);
}

void FileOperations::addFileTag(const FileEntry& entry, const Tag& tag) {
    changeFileTag(entry, tag, true);
}

void FileOperations::removeFileTag(const FileEntry& entry, const Tag& tag) {
    changeFileTag(entry, tag, false);
}

bool FileOperations::acceptsTags(const FileEntry& entry) {
    try {
        textfile::read(absolutePath(entry));
    } catch (const std::exception& error) {
        toast(QStringLiteral("Failed to update frontmatter: ") + describe(error), false);
        return false;
    }
    return true;
}

void FileOperations::changeFileTag(const FileEntry& entry, const Tag& tag, bool add) {
    // Typed text is part of what gets rewritten; the tag goes in after the
    // index writes of its save, which carry the tags the text had.
    if (isOpen(entry.id))
        flushEditor();
    afterEditorIndexWrites([this, entry, tag, add] {
        // The file is read before the database changes: a file that cannot
        // be read would keep its old tags while the index lists the new ones.
        if (!acceptsTags(entry))
            return;
        try {
            if (add)
                m_store.db().addFileTag(entry.id, tag.id);
            else
                m_store.db().removeFileTag(entry.id, tag.id);
        } catch (const std::exception& error) {
            toast((add ? QStringLiteral("Failed to add tag: ") : QStringLiteral("Failed to remove tag: ")) +
                      describe(error),
                  false);
            return;
        }
        if (const std::optional<QString> text = rewriteFrontmatterTags(entry))
            applyTagRowChange(*text, entry);
    });
}

std::optional<QString> FileOperations::rewriteFrontmatterTags(const FileEntry& entry) {
    QStringList names;
    try {
        for (const Tag& tag : m_store.db().fetchTags(entry.id))
            names.append(tag.name);
    } catch (const std::exception&) {
        // Without the list the file's own tags stay as they are.
        return std::nullopt;
    }
    // Over the version read only: a save landing meanwhile keeps its words.
    bool read = false;
    try {
        return textfile::rewrite(absolutePath(entry), [&](const QString& text) {
            read = true;
            return updatingFrontmatterTags(names, text);
        });
    } catch (const std::exception& error) {
        // A missing or non-UTF-8 file is left alone; the database change stands.
        if (read)
            toast(QStringLiteral("Failed to update frontmatter: ") + describe(error), false);
        return std::nullopt;
    }
}

void FileOperations::applyTagRowChange(const QString&, const FileEntry& entry) {
    if (isOpen(entry.id) && m_editor.reload)
        m_editor.reload(entry.id);
    m_state.refreshFileData();
}

} // namespace vantle
