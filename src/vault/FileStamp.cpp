/*
 * Reads a file's stamp through stat.
 */
#include "FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace vantle {

FileStamp FileStamp::of(const QString& path) {
    struct stat info {};
    // Every failure of stat gives the default stamp, so a file that cannot be reached also counts
    // as not existing.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return of(info);
}

FileStamp FileStamp::of(const struct stat& info) {
    return {true, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, qint64(info.st_size),
            quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace vantle
