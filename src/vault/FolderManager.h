#pragma once

#include "RegisteredFolder.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vantle {

class Defaults;

// The registered note folders, in registration order, kept in the user
// defaults as data holding a JSON array. Lives on the GUI thread.
class FolderManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* standardKey = "registeredFolders";

    explicit FolderManager(Defaults& defaults, QString key = standardKey, QObject* parent = nullptr);
    // Over Defaults::standard().
    explicit FolderManager(QObject* parent = nullptr);

    const QList<RegisteredFolder>& folders() const { return m_folders; }
    QString key() const { return m_key; }

    // Reads the stored list. Entries that do not decode are skipped; a value
    // that is no JSON array leaves the list as it is.
    void loadFolders();
    void saveFolders();
    // Appends the folder unless one with the same comparison form is
    // registered already (then nothing is written).
    void registerFolder(const QString& path);
    // Removes every folder with the same comparison form; saves in any case.
    void unregisterFolder(const QString& path);
    // Creates the default notes folder, and registers it when no folder is.
    void ensureDefaultFolder();

    // Documents/vantle, without a trailing "/".
    static QString defaultFolderPath();
    // Where the program's own notes go (meeting transcripts, the first-time
    // seed): the first registered folder, else the default notes folder.
    QString firstFolderOrDefault() const {
        return m_folders.isEmpty() ? defaultFolderPath() : m_folders.first().path;
    }

signals:
    void foldersChanged();

private:
    Defaults& m_defaults;
    QString m_key;
    QList<RegisteredFolder> m_folders;
};

} // namespace vantle
