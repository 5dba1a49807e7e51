#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/stat.h>

namespace vantle {

// What identifies one version of a file on disk: a write changes its time
// or size, a replacement its inode, a rename leaves it as it was.
struct FileStamp {
    bool exists = false;
    qint64 modifiedNanoseconds = 0; // since 1970
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // The file at `path` now (links followed); a missing one does not exist.
    static FileStamp of(const QString& path);
    // The file `info` describes.
    static FileStamp of(const struct stat& info);
};

} // namespace vantle
