/*
 * Edits a list of folders in memory and stores it whole under one defaults key, so loadFolders
 * must run before any call that saves, or the stored list is overwritten by one that lacks its
 * entries.
 */
#include "FolderManager.h"

#include "StoredJsonList.h"
#include "VaultPath.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QDir>

namespace vantle {

FolderManager::FolderManager(Defaults& defaults, QString key, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_key(std::move(key)) {}

FolderManager::FolderManager(QObject* parent) : FolderManager(Defaults::standard(), standardKey, parent) {}

void FolderManager::loadFolders() {
    if (std::optional<QList<RegisteredFolder>> folders = readStoredJsonList<RegisteredFolder>(m_defaults, m_key)) {
        m_folders = *folders;
        emit foldersChanged();
    }
}

void FolderManager::saveFolders() { writeStoredJsonList(m_defaults, m_key, m_folders); }

void FolderManager::registerFolder(const QString& path) {
    const QString form = vaultpath::comparisonForm(path);
    for (const RegisteredFolder& folder : m_folders) {
        if (vaultpath::comparisonForm(folder.path) == form)
            return;
    }
    // Only the name comes from the cleaned path: "/a/b/../notes/" is cleaned to "/a/notes", while
    // the entry keeps the path as given.
    m_folders << RegisteredFolder{path, vaultpath::lastPathComponent(QDir::cleanPath(path)), Clock::now()};
    // Directly connected slots run before the save, so they must read folders(), not the stored
    // value.
    emit foldersChanged();
    saveFolders();
}

void FolderManager::unregisterFolder(const QString& path) {
    // Taken before the removal, as `path` may refer to a string inside m_folders.
    const QString form = vaultpath::comparisonForm(path);
    const qsizetype removed = m_folders.removeIf(
        [&](const RegisteredFolder& folder) { return vaultpath::comparisonForm(folder.path) == form; });
    if (removed > 0)
        emit foldersChanged();
    saveFolders();
}

void FolderManager::ensureDefaultFolder() {
    const QString path = defaultFolderPath();
    QDir().mkpath(path); // a failure shows later, when the folder is used
    // An unloaded list also counts as empty here.
    if (m_folders.isEmpty())
        registerFolder(path);
}

QString FolderManager::defaultFolderPath() {
    return vaultpath::appendingPathComponent(AppPaths::documentsDir(), QStringLiteral("vantle"));
}

} // namespace vantle
