#include "EditorFile.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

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
        // Shown, never saved: what cannot be decoded stands as U+FFFD.
        result.text = NoteText::fromFile(QString::fromUtf8(bytes)).text();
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

EditorFile::Stamp EditorFile::write(const QString& path, const QString& content) {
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
    Stamp wrote;
    try {
        SafeFileWriter writer(QFileInfo(target).absolutePath(), bytes, mode);
        // The rename keeps the inode, time and size.
        wrote = stamp(writer.temporaryPath());
        writer.publishReplacing(target);
    } catch (const SafeFileWriter::Failure& failure) {
        const bool refusedByFolder = failure.systemError() == EACCES || failure.systemError() == EPERM;
        if (!exists || !refusedByFolder)
            throw SafeFileWriter::Failure(failure.step(), target, failure.systemError()); // names the note
        // Where the file stands, as the folder takes no new one.
        SafeFileWriter::overwrite(target, bytes);
        return stamp(target);
    }
    // The umask may have narrowed the new file; it keeps the old one's mode
    // (a change of mode leaves the stamp as it is).
    struct stat written {};
    if (::stat(nativeTarget.constData(), &written) == 0 && (written.st_mode & 07777) != mode)
        ::chmod(nativeTarget.constData(), mode);
    return wrote;
}

} // namespace vantle
