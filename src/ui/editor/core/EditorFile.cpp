#include "EditorFile.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantle {

EditorFile::Stamp EditorFile::stamp(const QString& path) {
    return FileStamp::of(path);
}

EditorFile::ReadResult EditorFile::read(const QString& path) {
    ReadResult result;
    result.stamp = stamp(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    std::optional<QString> text = text::strictUtf8(bytes, text::InitialBom::keep);
    if (!text) {
        result.error = QStringLiteral("The file is not UTF-8 text.");
        return result;
    }
    result.writeProtected = !isWritable(path);
    result.note = NoteText::fromFile(*text);
    result.text = result.note.text();
    result.ok = true;
    return result;
}

bool EditorFile::isWritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

namespace {

// Over the file's own bytes: for a folder that takes no new file. Not
// atomic, so only where the atomic way is refused.
void writeInPlace(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw SafeFileWriter::Failure(SafeFileWriter::Failure::Step::write, path, errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = done == bytes.size() && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!written)
        throw SafeFileWriter::Failure(SafeFileWriter::Failure::Step::write, path, error ? error : EIO);
}

} // namespace

void EditorFile::write(const QString& path, const QString& content) {
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = path;
    mode_t mode = 0644;
    struct stat info {};
    const QByteArray nativeTarget = QFile::encodeName(target);
    const bool exists = ::stat(nativeTarget.constData(), &info) == 0;
    if (exists) {
        mode = info.st_mode & 07777;
        // The person's protection holds: a rename would pass it by.
        if (!isWritable(target))
            throw SafeFileWriter::Failure(SafeFileWriter::Failure::Step::write, target, EACCES);
    }
    const QByteArray bytes = content.toUtf8();
    try {
        SafeFileWriter writer(QFileInfo(target).absolutePath(), bytes, mode);
        writer.publishReplacing(target);
    } catch (const SafeFileWriter::Failure& failure) {
        const bool refusedByFolder = failure.systemError() == EACCES || failure.systemError() == EPERM;
        if (!exists || !refusedByFolder)
            throw SafeFileWriter::Failure(failure.step(), target, failure.systemError()); // names the note
        writeInPlace(target, bytes);
        return;
    }
    // The umask may have narrowed the new file; it keeps the old one's mode.
    struct stat written {};
    if (::stat(nativeTarget.constData(), &written) == 0 && (written.st_mode & 07777) != mode)
        ::chmod(nativeTarget.constData(), mode);
}

} // namespace vantle
