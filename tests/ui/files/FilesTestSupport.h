#pragma once

#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "vault/FavoritesManager.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// The ids of these entries, in order.
inline QStringList ids(const QList<FileEntry>& entries) {
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.id;
    return out;
}

inline FileEntry fileEntry(const QString& id, const QString& folder, const QString& relativePath,
                           const QString& title) {
    FileEntry entry;
    entry.id = id;
    entry.folderPath = folder;
    entry.relativePath = relativePath;
    entry.title = title;
    return entry;
}

inline Tag tag(const QString& id, const QString& name, const QString& color = QStringLiteral("#88aaff")) {
    return Tag{id, name, color, 0};
}

// A store on an in-memory board with one registered folder on disk, and
// helpers that put markdown files into both the folder and the index.
class FilesFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(vault);
        BoardStoreServices services;
        services.findClaudeExecutable = [] { return std::nullopt; };
        services.granolaTokenStored = [] { return false; };
        store = std::make_unique<BoardStore>(true, services);
        // Folders registered by an earlier test of this process stay in the defaults.
        for (const RegisteredFolder& folder : QList<RegisteredFolder>(store->folderManager().folders()))
            store->folderManager().unregisterFolder(folder.path);
        store->folderManager().registerFolder(vault);
        QCoro::waitFor(store->loadBoard());
    }

    // Writes the file under the vault and indexes it.
    FileEntry addFile(const QString& id, const QString& relativePath, const QString& title,
                      const QString& body = QStringLiteral("# Note\n"), const QString& folder = {}) {
        const QString root = folder.isEmpty() ? vault : folder;
        const QString path = root + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
        file.close();
        FileEntry entry = fileEntry(id, root, relativePath, title);
        store->db().insertFileEntry(entry);
        return entry;
    }

    QString addTagTo(const QString& fileId, const QString& name) {
        const QStringList ids = store->db().findOrCreateTagIds({name});
        store->db().addFileTag(fileId, ids.first());
        return ids.first();
    }

    QTemporaryDir dir;
    QString vault;
    std::unique_ptr<BoardStore> store;
};

} // namespace vantle::test
