#include "ToolFiles.h"

#include "platform/Error.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace vantle::toolfiles {

namespace {

// Enough for any real folder; a loop that never ends is worse than an error.
constexpr int maxNumberedNames = 100000;

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Gives the finished temporary file the name `target` unless that name is
// taken. Returns 0 or an errno value (EEXIST for a taken name).
int publishNoReplace(const QByteArray& temp, const QByteArray& target) {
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

bool isSingleComponent(const QString& name) {
    return !name.isEmpty() && name != u"." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(u'\0')) && !name.contains(QStringLiteral(".."));
}

QString numberedName(const QString& name, int number) {
    // The last extension, as a file manager sees it: a leading dot starts no
    // extension, and neither does a trailing one.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = QStringLiteral("-") + QString::number(number);
    if (dot <= 0 || dot == name.size() - 1)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

QString createNewFile(const QString& directory, const QString& name, const QByteArray& bytes) {
    const QByteArray temp = QFile::encodeName(directory + QStringLiteral("/.") + newUuidString() + QStringLiteral(".tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        throw Error(QStringLiteral("Couldn't create a file in %1: %2").arg(directory, systemError(errno)));
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        throw Error(QStringLiteral("Couldn't write a file in %1: %2").arg(directory, systemError(writeErrno)));
    }
    for (int number = 1; number <= maxNumberedNames; ++number) {
        const QString candidate = number == 1 ? name : numberedName(name, number);
        const int err = publishNoReplace(temp, QFile::encodeName(directory + u'/' + candidate));
        if (err == 0)
            return candidate;
        if (err != EEXIST) {
            ::unlink(temp.constData());
            throw Error(QStringLiteral("Couldn't create %1/%2: %3").arg(directory, candidate, systemError(err)));
        }
    }
    ::unlink(temp.constData());
    throw Error(QStringLiteral("Couldn't create %1 in %2: every numbered name is taken").arg(name, directory));
}

QString readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("Couldn't read %1: the file is not UTF-8 text").arg(path));
    return text;
}

void replaceUtf8(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

bool isInside(const QString& path, const QString& root) {
    if (path.isEmpty() || root.isEmpty())
        return false;
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace vantle::toolfiles
