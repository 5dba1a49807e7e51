#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ctime>
#include <optional>

namespace vantle {

// The markdown files below one folder, as a scan of the index sees them:
// every folder is visited except hidden and ignored ones; symbolic links to
// folders are not followed; only regular files (or links to them) count.
struct FolderWalk {
    struct File {
        // Inside the folder, components joined with "/". A link to a file
        // outside the folder counts under its target's name at the top.
        QString relativePath;
        QByteArray linkPath; // for a link: where it was found; else empty
        // See lastModified(const timespec&); nothing for a regular file of a
        // walk that leaves the times to whoever opens the files.
        std::optional<double> lastModified;
    };

    // Whether the walk looks up each file's modification time. A caller that
    // opens every file anyway takes it from the open file, one call fewer.
    enum class Times { looked, leftToReader };

    // In order of discovery (depth first, names in byte order per folder);
    // each relative path appears once.
    QList<File> files;
    // Folders that could not be listed completely, relative to the root (""
    // for the root itself). What lies below them is unknown, not gone.
    QStringList unlistedFolders;

    // The walked folder, in the file system's encoding.
    QByteArray root;

    // Where to read the file.
    QByteArray pathOf(const File& file) const;

    // Whether `relativePath` lies in a folder that could not be listed.
    bool isInUnlistedFolder(const QString& relativePath) const;

    // Walks `root`, which must be a folder. Folders that cannot be listed are
    // logged and recorded, and the walk goes on. With Times::leftToReader, a
    // directory entry of a regular file is taken at its word, unexamined.
    static FolderWalk walk(const QString& root, Times times = Times::looked);

    // A modification time as the index keeps it: seconds since 2001-01-01
    // 00:00:00 UTC.
    static double lastModified(const timespec& modified);
};

} // namespace vantle
