#include "StampedWrite.h"

#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>

#include <unistd.h>

namespace vantle {

namespace {

StampedWrite::Hook& testHook() {
    static StampedWrite::Hook hook;
    return hook;
}

void reach(StampedWrite::Moment moment, const QString& path) {
    if (const StampedWrite::Hook& hook = testHook())
        hook(moment, path);
}

// Our own writers check and take the name one at a time; the swap below
// covers everyone else's.
std::mutex& publishing() {
    static std::mutex mutex;
    return mutex;
}

void publish(SafeFileWriter& writer, const QString& target, const std::optional<FileStamp>& expected) {
    reach(StampedWrite::Moment::beforePublish, target);
    {
        const std::lock_guard lock(publishing());
        if (!expected) {
            writer.publishReplacing(target);
        } else if (!expected->exists) {
            if (!writer.publishNew(target))
                throw StampedWrite::ChangedMeanwhile(target, FileStamp::of(target));
        } else {
            bool swapped = false;
            try {
                swapped = writer.exchangeWith(target);
            } catch (const SafeFileWriter::Failure& failure) {
                if (failure.systemError() == ENOENT)
                    throw StampedWrite::ChangedMeanwhile(target, {});
                throw;
            }
            if (swapped) {
                // What the swap took out is what stood there: a write that
                // came after the check is seen here, never lost.
                const FileStamp old = FileStamp::of(writer.temporaryPath());
                if (old != *expected) {
                    writer.exchangeBack(target);
                    throw StampedWrite::ChangedMeanwhile(target, old);
                }
                // The writer removes the old version with its temporary name.
            } else {
                const FileStamp now = FileStamp::of(target);
                if (now != *expected)
                    throw StampedWrite::ChangedMeanwhile(target, now);
                writer.publishReplacing(target);
            }
        }
    }
    reach(StampedWrite::Moment::afterPublish, target);
}

FileStamp overwriteInPlace(const QString& target, const QByteArray& bytes, const std::optional<FileStamp>& expected) {
    reach(StampedWrite::Moment::beforePublish, target);
    if (expected) {
        const FileStamp now = FileStamp::of(target);
        if (now != *expected)
            throw StampedWrite::ChangedMeanwhile(target, now);
    }
    // The stamp of what this write left, not of whatever stands there later.
    struct stat written {};
    SafeFileWriter::overwrite(target, bytes, &written);
    reach(StampedWrite::Moment::afterPublish, target);
    return FileStamp::of(written);
}

} // namespace

StampedWrite::ChangedMeanwhile::ChangedMeanwhile(const QString& path, FileStamp found)
    : Error(QStringLiteral("%1 was changed by another program.").arg(path)), m_found(found) {}

void StampedWrite::setHookForTesting(Hook hook) { testHook() = std::move(hook); }

bool StampedWrite::isWritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(native.constData(), W_OK) == 0;
}

FileStamp StampedWrite::replace(const QString& path, const QByteArray& bytes,
                                const std::optional<FileStamp>& expected) {
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = path;
    mode_t mode = 0644;
    struct stat info {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &info) == 0;
    if (exists) {
        mode = info.st_mode & 07777;
        // The person's protection holds: a rename would pass it by.
        if (!isWritable(target))
            throw SafeFileWriter::Failure(SafeFileWriter::Failure::Step::write, target, EACCES);
    }
    FileStamp wrote;
    try {
        SafeFileWriter writer(QFileInfo(target).absolutePath(), bytes, mode);
        // The umask may have narrowed the new file; it keeps the old one's
        // mode (a change of mode leaves the stamp as it is).
        const QByteArray temporary = QFile::encodeName(writer.temporaryPath());
        struct stat made {};
        if (exists && ::stat(temporary.constData(), &made) == 0 && (made.st_mode & 07777) != mode)
            ::chmod(temporary.constData(), mode);
        // The rename keeps the inode, time and size.
        wrote = FileStamp::of(writer.temporaryPath());
        publish(writer, target, expected);
    } catch (const SafeFileWriter::Failure& failure) {
        const bool refusedByFolder = failure.systemError() == EACCES || failure.systemError() == EPERM;
        if (!exists || !refusedByFolder)
            throw SafeFileWriter::Failure(failure.step(), target, failure.systemError()); // names the note
        // Where the file stands, as the folder takes no new one.
        return overwriteInPlace(target, bytes, expected);
    }
    return wrote;
}

} // namespace vantle
