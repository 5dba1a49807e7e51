#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <functional>

namespace vantle {

// The key of a file share: a file of a registered folder.
struct FileSharePath {
    QString folderPath;
    QString relativePath;

    friend bool operator==(const FileSharePath&, const FileSharePath&) = default;
};

size_t qHash(const FileSharePath& path, size_t seed = 0) noexcept;

// The public share of one markdown file.
struct FileShare {
    QString folderPath;
    QString relativePath;
    QString shareToken;  // the token of the public address
    QString manageToken; // lets the owner update or remove the share
    double sharedAt = 0;     // seconds since 1970; whole seconds once stored
    double lastSyncedAt = 0; // seconds since 1970; whole seconds once stored

    FileSharePath path() const { return {folderPath, relativePath}; }

    // The public address: the web service's base address, "/n/" and the
    // token. The token is percent-encoded so that no character of it can
    // change the address's host, path or query.
    QUrl shareURL(const QUrl& baseUrl) const;

    friend bool operator==(const FileShare&, const FileShare&) = default;
};

} // namespace vantle

template <>
struct std::hash<vantle::FileSharePath> {
    size_t operator()(const vantle::FileSharePath& path) const noexcept { return vantle::qHash(path); }
};
