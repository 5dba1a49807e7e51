/*
 * Tracks which file is open, which rows are selected and which file is loading. The open file's id
 * lives in the scene storage, so it can be restored when the first files arrive, while the
 * selected rows are a set in memory. Choosing a file updates both, then either reads the text on a
 * worker or leaves that to the editor. A generation number, raised by choosing and by closing,
 * keeps a late read from filling in the wrong text.
 */
#include "FilesScreenState.h"

#include "OffThread.h"

#include "vault/FileActions.h"
#include "vault/FolderManager.h"
#include "vault/VaultPath.h"

namespace vantle {

// ---- The open file, kept in the scene storage ----

std::optional<QString> FilesScreenState::selectedFileId() const {
    // A missing value and a null one both mean that no file is open; the setter below stores an
    // empty QVariant for that.
    const QVariant value = m_scene.value(QString::fromLatin1(selectedFileIdKey));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

bool FilesScreenState::expandedFavorites() const {
    const QVariant value = m_scene.value(QString::fromLatin1(expandedFavoritesKey));
    // Favorites count as expanded until a value has been stored.
    return value.isValid() ? value.toBool() : true;
}

void FilesScreenState::setSelectedFileIdValue(const std::optional<QString>& id) {
    if (id == selectedFileId())
        return;
    m_scene.setValue(QString::fromLatin1(selectedFileIdKey), id ? QVariant(*id) : QVariant());
    emit selectedFileIdChanged();
}

void FilesScreenState::setSelectedFileIds(const QSet<QString>& ids) {
    if (ids == m_selectedFileIds)
        return;
    m_selectedFileIds = ids;
    emit selectedFileIdsChanged();
}

// ---- Selection ----

void FilesScreenState::selectFile(const FileEntry& entry) {
    // Choosing A and then B gives their reads generations 1 and 2, so A's text is dropped even if
    // it arrives last.
    const quint64 generation = ++m_loadGeneration;
    setSelectedFileIdValue(entry.id);
    setSelectedFileIds({entry.id});
    // Sent also when this file was already the open one, where selectedFileIdChanged stays silent.
    emit fileChosen(entry.id);
    if (m_editorLoads)
        return; // the editor reads the file and reports its load
    setLoadingFile(entry.id);
    m_openFileText.clear();
    emit openFileTextChanged();
    auto read = m_services.readFile;
    const QString path = absolutePath(entry);
    const QString id = entry.id;
    runOffThread(
        this, [read, path] { return read(path); },
        [this, generation, id](QString text) {
            // The id check also covers an open file changed without a new generation. A dropped
            // read leaves the loading state alone, as that may belong to a newer load.
            if (generation != m_loadGeneration || selectedFileId() != id)
                return;
            m_openFileText = std::move(text);
            setLoadingFile(std::nullopt);
            emit openFileTextChanged();
        });
}

void FilesScreenState::setLoadingFile(const std::optional<QString>& fileId) {
    // A new load starts the wait again. An indicator already showing stays on when one load
    // follows another.
    m_loadingIndicatorTimer.stop();
    m_loadingFileId = fileId;
    if (fileId) {
        m_loadingIndicatorTimer.start();
    } else if (m_showLoadingIndicator) {
        m_showLoadingIndicator = false;
        emit loadingChanged();
        return;
    }
    emit loadingChanged();
}

void FilesScreenState::followEditorLoad(const std::optional<QString>& loadingFileId) {
    // From here on selectFile leaves reading to the editor.
    m_editorLoads = true;
    if (loadingFileId != m_loadingFileId)
        setLoadingFile(loadingFileId);
}

void FilesScreenState::revealInOutline(const FileEntry& entry) {
    m_expandedOutlineIds.insert(QStringLiteral("root:") + entry.folderPath);
    const qsizetype slash = entry.relativePath.lastIndexOf(QLatin1Char('/'));
    // For "a/b/c.md" in "/notes" this opens "dir:/notes/a" and "dir:/notes/a/b". A file directly
    // in the folder has no slash and needs just the root.
    if (slash > 0) {
        QString path = entry.folderPath;
        for (const QString& piece :
             entry.relativePath.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + piece;
            m_expandedOutlineIds.insert(QStringLiteral("dir:") + path);
        }
    }
    setSelectedFileIds({entry.id});
    ++m_outlineRevision;
    emit outlineChanged(m_outlineRevision);
}

std::optional<RegisteredFolder> FilesScreenState::registeredFolder(const QString& path) const {
    for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
        // The added slash keeps "/notes2/x" from matching "/notes". The first match in the list
        // wins.
        if (folder.path == path || path.startsWith(folder.path + QLatin1Char('/')))
            return folder;
    }
    return std::nullopt;
}

void FilesScreenState::restoreSelectionOnce(const QList<FileEntry>& files) {
    // An empty list does not use up the one restore.
    if (m_didRestoreSelectionExpansion || files.isEmpty())
        return;
    // Set before the lookup, so a stored file that is not in this list is not opened by a later
    // reload.
    m_didRestoreSelectionExpansion = true;
    const std::optional<QString> id = selectedFileId();
    if (!id)
        return;
    for (const FileEntry& entry : files) {
        if (entry.id == *id) {
            selectFile(entry);
            revealInOutline(entry);
            return;
        }
    }
}

void FilesScreenState::closeOpenFile(const QString& fileId) {
    if (selectedFileId() != fileId)
        return;
    ++m_loadGeneration; // a read still running no longer applies
    setSelectedFileIdValue(std::nullopt);
    // The read made stale above returns early and would not clear this itself.
    setLoadingFile(std::nullopt);
    m_openFileText.clear();
    emit openFileTextChanged();
}

} // namespace vantle
