/*
 * Puts bytes under a file name by way of a flushed temporary file and a rename. The constructor
 * does the writing, so the publish methods only move names. They share m_temp, which is non-empty
 * as long as the temporary path is the writer's to remove. A successful publishNew or
 * publishReplacing clears it, after which the writer can't publish again; an exchange keeps it,
 * because that path then holds the other file. createNew and replace run the whole sequence on a
 * short-lived writer, while overwrite goes without one.
 */
#include "SafeFileWriter.h"

#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantle {

namespace {
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal came before any byte was written, so the same rest is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked: when 4 of 10 are taken, data moves on by 4 and 6
        // are left for the next round.
        data += n;
        left -= n;
    }
    return true;
}

// Runs `step` and lets any Failure it throws name `path` instead.
template <typename F>
auto naming(const QString& path, F&& step) {
    try {
        return step();
    } catch (const SafeFileWriter::Failure& failure) {
        throw SafeFileWriter::Failure(failure.step(), path, failure.systemError());
    }
}
} // namespace

SafeFileWriter::Failure::Failure(Step step, QString path, int systemError)
    : Error(QStringLiteral("Couldn't write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(systemError)))),
      m_step(step), m_path(std::move(path)), m_systemError(systemError) {}

QString SafeFileWriter::Failure::reason() const { return QString::fromLocal8Bit(std::strerror(m_systemError)); }

SafeFileWriter::SafeFileWriter(const QString& directory, const QByteArray& bytes, mode_t mode)
    : m_temp(QFile::encodeName(directory + QStringLiteral("/.") + newUuidString() + QStringLiteral(".tmp"))) {
    // O_EXCL makes the open fail on an existing name, even a symbolic link, so the bytes only go
    // into a file created here.
    const int fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw Failure(Failure::Step::create, directory, errno);
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept now because close and unlink below may change errno.
    int writeErrno = errno;
    // close can be the first to report a failed write. Its error counts only when nothing failed
    // before, so the earliest cause is the one thrown.
    if (::close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    // The destructor doesn't run for a constructor that throws, so the temporary file has to be
    // removed here.
    if (!written) {
        ::unlink(m_temp.constData());
        throw Failure(Failure::Step::write, directory, writeErrno);
    }
}

QString SafeFileWriter::temporaryPath() const {
    return QFile::decodeName(m_temp);
}

bool SafeFileWriter::isTemporaryName(const QString& fileName) {
    // The name the constructor gives: "." and an upper-case random UUID.
    static const QRegularExpression name(
        QStringLiteral("^\\.[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.tmp$"));
    return name.match(fileName).hasMatch();
}

SafeFileWriter::~SafeFileWriter() {
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
}

bool SafeFileWriter::publishNew(const QString& path) {
    Q_ASSERT(!m_temp.isEmpty());
    const QByteArray target = QFile::encodeName(path);
    int err = 0;
    if (::renameat2(AT_FDCWD, m_temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        err = errno;
        // File systems without RENAME_NOREPLACE: a hard link fails on a taken name too.
        if (err == EINVAL || err == ENOSYS) {
            // After the link the file has two names; dropping the temporary one leaves the same
            // result as a rename.
            err = ::link(m_temp.constData(), target.constData()) == 0 ? 0 : errno;
            if (err == 0)
                ::unlink(m_temp.constData());
        }
    }
    if (err == EEXIST)
        return false;
    if (err != 0)
        throw Failure(Failure::Step::publish, path, err);
    // The temporary name is gone, so the destructor must have nothing left to unlink.
    m_temp.clear();
    return true;
}

qint64 SafeFileWriter::publishUnderFreeName(qint64 first, qint64 last,
                                            const std::function<QString(qint64)>& pathFor) {
    for (qint64 number = first;; ++number) {
        if (publishNew(pathFor(number)))
            return number;
        // Checked after the attempt: with first 2 and last 4, the names for 2, 3 and 4 are tried,
        // and first is tried even when last is smaller.
        if (number >= last)
            throw Failure(Failure::Step::publish, pathFor(number), EEXIST);
    }
}

void SafeFileWriter::publishReplacing(const QString& path) {
    Q_ASSERT(!m_temp.isEmpty());
    if (::rename(m_temp.constData(), QFile::encodeName(path).constData()) != 0)
        throw Failure(Failure::Step::publish, path, errno);
    m_temp.clear();
}

bool SafeFileWriter::exchangeWith(const QString& path) {
    Q_ASSERT(!m_temp.isEmpty());
    if (::renameat2(AT_FDCWD, m_temp.constData(), AT_FDCWD, QFile::encodeName(path).constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS)
        return false;
    throw Failure(Failure::Step::publish, path, errno);
}

void SafeFileWriter::exchangeBack(const QString& path) {
    // A refused swap must throw here: the file that stood at path is still under the temporary
    // name and would be removed with the writer.
    if (!exchangeWith(path))
        throw Failure(Failure::Step::publish, path, EINVAL);
}

bool SafeFileWriter::createNew(const QString& path, const QByteArray& bytes) {
    // The temporary file goes into the target's own folder because neither a rename nor a hard
    // link works across file systems.
    return naming(path, [&] { return SafeFileWriter(QFileInfo(path).path(), bytes).publishNew(path); });
}

void SafeFileWriter::replace(const QString& path, const QByteArray& bytes, mode_t mode) {
    naming(path, [&] { SafeFileWriter(QFileInfo(path).path(), bytes, mode).publishReplacing(path); });
}

void SafeFileWriter::overwrite(const QString& path, const QByteArray& bytes, struct stat* written) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw Failure(Failure::Step::write, path, errno);
    // The cut comes after the writing and removes the tail of a longer earlier file: 3 bytes
    // written over 10 leave a file of 3.
    const bool done = writeAll(fd, bytes) && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0 &&
                      (!written || ::fstat(fd, written) == 0);
    const int writeErrno = errno;
    ::close(fd);
    if (!done)
        throw Failure(Failure::Step::write, path, writeErrno ? writeErrno : EIO);
}

} // namespace vantle
