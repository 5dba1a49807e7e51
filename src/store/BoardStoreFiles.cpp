// Folders, new untitled files and card-file links.

#include "BoardStore.h"
#include "ErrorText.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/SafeFileWriter.h"
#include "vault/FolderManager.h"
#include "vault/VaultPath.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

namespace vantle {

namespace {

QSet<QString> indexedNames(const DatabaseManager& db, const QString& folderPath) {
    QSet<QString> names;
    try {
        for (const FileEntry& file : db.fetchFiles(folderPath))
            names.insert(vaultpath::lastPathComponent(file.relativePath));
    } catch (const std::exception&) {
        // The folder itself still refuses taken names.
    }
    return names;
}

QByteArray untitledContent(const QString& name) {
    QString title = name;
    title.remove(QStringLiteral(".md"));
    return (QStringLiteral("# ") + title + QStringLiteral("\n\n")).toUtf8();
}

// Writes the new file under the first untitled name that is free both in
// the index and on disk; returns that name. Throws the write's error.
QString createUntitledFile(const QString& folderPath, QSet<QString> usedNames) {
    for (;;) {
        const QString name = BoardStore::untitledFileName(usedNames);
        if (SafeFileWriter::createNew(vaultpath::appendingPathComponent(folderPath, name), untitledContent(name)))
            return name;
        usedNames.insert(name);
    }
}

} // namespace

void BoardStore::addFolder(const QString& path) {
    if (path.isEmpty())
        return;
    m_folderManager->registerFolder(path);
    if (m_fileWatcher) {
        indexAddedFolder(path);
        watchFolderForChanges(path);
    }
    setPendingSection(AppSection::files);
}

QCoro::Task<bool> BoardStore::indexAddedFolder(QString path) {
    // Holds the watcher across the wait, even if the store lets go of it.
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    if (!watcher)
        co_return false;
    try {
        co_await watcher->indexFolderAsync(path);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

void BoardStore::watchFolderForChanges(const QString& path) {
    if (!m_fileWatcher)
        return;
    const QPointer<BoardStore> self(this);
    // The watcher may call from its own thread: hop to the GUI thread first.
    m_fileWatcher->watchFolder(path, [self, path] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path] {
                if (self)
                    self->reindexFolder(path);
            },
            Qt::QueuedConnection);
    });
}

QString BoardStore::untitledFileName(const QSet<QString>& usedNames) {
    QString name = QStringLiteral("Untitled.md");
    for (int n = 2; usedNames.contains(name); ++n)
        name = QStringLiteral("Untitled %1.md").arg(n);
    return name;
}

QCoro::Task<void> BoardStore::createFile() {
    const QPointer<BoardStore> self(this);
    // Asked for as the window appears: before the load there is neither the
    // default folder nor the indexer that makes the new file openable.
    bool loaded = false;
    {
        QCoro::Task<bool> loading = untilLoaded();
        loaded = co_await loading;
    }
    if (!self || !loaded)
        co_return;
    const QList<RegisteredFolder>& folders = m_folderManager->folders();
    if (folders.isEmpty()) {
        showToast(QStringLiteral("Add a folder first"), ToastMessage::ToastType::error);
        co_return;
    }
    const QString folderPath = folders.first().path;

    // The index may be busy with a whole scan: the GUI thread does not wait
    // for it. Holds the watcher across the wait, even if the store lets go.
    const std::shared_ptr<FolderIndexing> watcher = m_fileWatcher;
    QString name;
    QString failure;
    try {
        name = createUntitledFile(folderPath, indexedNames(*m_db, folderPath));
        if (watcher) {
            QCoro::Task<void> indexing = watcher->indexFolderAsync(folderPath);
            co_await indexing;
        }
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        showToast(QStringLiteral("Failed to create file: ") + failure, ToastMessage::ToastType::error);
        co_return;
    }

    QList<FileEntry> files;
    try {
        files = m_db->fetchFiles(folderPath);
    } catch (const std::exception&) {
        co_return;
    }
    // The file just made sits at the folder's top level under exactly this
    // name; a same-named file in a subfolder is another file.
    const auto created = std::find_if(files.cbegin(), files.cend(),
                                      [&name](const FileEntry& file) { return file.relativePath == name; });
    if (created == files.cend())
        co_return;
    setPendingSection(AppSection::files);
    setPendingFileToOpen(created->id);
    showToast(QStringLiteral("Created ") + name, ToastMessage::ToastType::success);
    emit fileCreated(created->id);
}

void BoardStore::linkFile(const QString& fileId, const QString& cardId, const QString& fileName) {
    m_db->linkFile(cardId, fileId, false);
    try {
        m_db->insertCardEvent(cardId, CardEvent::Kind::fileLinked, CardEvent::Actor::user, fileName, Clock::now());
    } catch (const std::exception&) {
        // History is best effort.
    }
}

} // namespace vantle
