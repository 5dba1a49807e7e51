/*
 * Writes a file so that its name never shows half-written content. The bytes go to a hidden
 * temporary file in the target's folder and are synced, and only then does the temporary take the
 * final name. Creating refuses a taken name, while replacing overwrites it. When either fails
 * after that point, the temporary is removed.
 */
#include "AtomicFileWrite.h"

#include "platform/Error.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantle {

namespace {
[[noreturn]] void fail(const QString& path, int err) {
    throw Error(QStringLiteral("Couldn't write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal arrived before any byte was written, so the same write is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        data += n;
        left -= n;
    }
    return true;
}

// A finished temporary file in the folder of `path`; returns its name.
QByteArray writeTemporary(const QString& path, const QByteArray& bytes) {
    // The same folder keeps both names on one file system, which rename and link require.
    const QByteArray temp =
        QFile::encodeName(QFileInfo(path).path() + QStringLiteral("/.") + newUuidString() + QStringLiteral(".tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        fail(path, errno);
    // Synced before the rename, so that after a crash the name does not lead to content that never
    // reached the disk.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may change errno.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        fail(path, writeErrno);
    }
    return temp;
}

// 0, or the errno of the failed rename; a taken name gives EEXIST.
int renameNoReplace(const QByteArray& temp, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on a taken name too.
    if (::link(temp.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temp.constData());
    return 0;
}
} // namespace

bool createFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray temp = writeTemporary(path, bytes);
    const int err = renameNoReplace(temp, QFile::encodeName(path));
    if (err == 0)
        return true;
    ::unlink(temp.constData());
    if (err == EEXIST)
        return false;
    fail(path, err);
}

void replaceFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray temp = writeTemporary(path, bytes);
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(path, err);
    }
}

} // namespace vantle
