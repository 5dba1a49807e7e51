#include "EditorFile.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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
    result.note = NoteText::fromFile(*text);
    result.text = result.note.text();
    result.ok = true;
    return result;
}

void EditorFile::write(const QString& path, const QString& content) {
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = path;
    mode_t mode = 0644;
    struct stat info {};
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (::stat(nativeTarget.constData(), &info) == 0)
        mode = info.st_mode & 07777;
    SafeFileWriter writer(QFileInfo(target).absolutePath(), content.toUtf8(), mode);
    writer.publishReplacing(target);
    // The umask may have narrowed the new file; it keeps the old one's mode.
    struct stat written {};
    if (::stat(nativeTarget.constData(), &written) == 0 && (written.st_mode & 07777) != mode)
        ::chmod(nativeTarget.constData(), mode);
}

} // namespace vantle
