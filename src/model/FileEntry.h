#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace vantle {

// One indexed markdown file of a registered folder.
struct FileEntry {
    QString id;
    QString folderPath;   // absolute path of the registered folder
    QString relativePath; // path of the file inside that folder
    QString title;
    std::optional<QString> contentHash;
    double lastModified = 0;
    double createdAt = 0;

    QJsonObject toJson() const;
    // Throws DecodeError.
    static FileEntry fromJson(const QJsonObject& object);

    // Directory names that folder scans and listings skip, compared exactly.
    static const QSet<QString>& ignoredDirectoryNames();
    // Extensions of a markdown file; compare a lower-cased extension.
    static const QSet<QString>& markdownExtensions();

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

size_t qHash(const FileEntry& entry, size_t seed = 0) noexcept;

} // namespace vantle
