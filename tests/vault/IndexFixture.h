#pragma once

#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"
#include "support/TestEnvironment.h"
#include "support/TestUtil.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vantle::test {

// A notes folder in the sandbox and an in-memory board database.
class IndexFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/notes";
        ASSERT_TRUE(QDir().mkpath(root));
    }

    QString pathOf(const QString& relativePath) const { return root + '/' + relativePath; }

    // Writes `content` below the root, making folders as needed; with
    // `modified` (seconds since 1970) the file gets that modification time.
    void write(const QString& relativePath, const QByteArray& content, std::optional<double> modified = {}) {
        const QString path = pathOf(relativePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
        file.close();
        if (modified)
            setModified(relativePath, *modified);
    }

    void setModified(const QString& relativePath, double seconds) {
        const timespec when{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(pathOf(relativePath)).constData(), times, 0), 0);
    }

    // Rows changed since the database was opened, by SQLite's own count.
    qint64 totalChanges() const {
        return db.dbQueue().read([](db::Connection& c) { return qint64(sqlite3_total_changes(c.handle())); });
    }

    // The folder's rows by relative path; a second row of one path fails the test.
    QMap<QString, FileEntry> rows(const QString& folder = {}) const {
        QMap<QString, FileEntry> byPath;
        for (const FileEntry& row : db.fetchFiles(folder.isNull() ? root : folder)) {
            EXPECT_FALSE(byPath.contains(row.relativePath)) << "two rows of " << row.relativePath.toStdString();
            byPath.insert(row.relativePath, row);
        }
        return byPath;
    }

    QStringList tagNames(const QString& fileId) const {
        QStringList names;
        for (const Tag& tag : db.fetchTags(fileId))
            names << tag.name;
        return names;
    }

    // A card (in a column of its own) that files can be linked to.
    QString addCard(const QString& id) {
        if (db.fetchColumns().isEmpty())
            db.insertColumn(Column{"column", "Column", 0, ColumnType::standard, 0});
        Card card;
        card.id = id;
        card.columnId = db.fetchColumns().front().id;
        card.title = id;
        db.insertCard(card);
        return id;
    }

    QTemporaryDir dir{sandboxRoot() + "/vault-XXXXXX"};
    mutable DatabaseManager db{true};
    QString root;
};

} // namespace vantle::test
